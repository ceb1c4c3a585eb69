/*
 * Compares the sharpening filter with a direct sum over the 3 x 3 neighbourhood of each pixel.
 */
#include "primitives/sharpen.h"

#include "platform/primitives/test_image.h"

namespace qx::test {
namespace {

void ExpectSharpens(const TransferPrimitive<uint8_t>& sharpen, int stride, int channels) {
  SCOPED_TRACE(sharpen.name);
  ForEachWidth([&](int width) {
    const int height = 1 + width % 4;
    TestImage<uint8_t> source(width, height, stride, stride - channels);
    TestImage<uint8_t> result(width, height, stride, stride - channels), expected = result;
    source.ForEachPixel([&](int x, int y) {
      for (int c = 0; c < channels; ++c) {
        int sum = 0;
        for (int i = 0; i < 9; ++i) {
          // Index i walks the neighbourhood line by line, with 4 at the centre. The weights add up
          // to 16 - 8 = 8, so after the division a flat area keeps its value. Clamping repeats the
          // edge.
          sum += (i == 4 ? 16 : -1) * source(std::clamp(x + i % 3 - 1, 0, width - 1),
                                             std::clamp(y + i / 3 - 1, 0, height - 1), c);
        }
        // Dividing by 8.0 keeps the fraction, so ties go to even: 20 / 8 = 2.5 gives 2.
        expected(x, y, c) = Rounded<uint8_t>(sum / 8.0);
      }
    });
    ASSERT_EQ(sharpen(source.View(), result.View()), kPrimitiveOk);
    EXPECT_TRUE(result.Matches(expected));
  });
}

TEST(Sharpen, AppliesTheMaskAndReplicatesTheEdge) {
  ExpectSharpens(ippiFilterSharpenBorder_8u_C1R, 1, 1);
  ExpectSharpens(ippiFilterSharpenBorder_8u_AC4R, 4, 3);
}

}  // namespace
}  // namespace qx::test
