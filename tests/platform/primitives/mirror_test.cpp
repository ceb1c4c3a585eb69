/*
 * Compares mirroring in place with a copy that is turned pixel by pixel, for each axis, over many
 * widths and instruction sets.
 */
#include "primitives/mirror.h"

#include "platform/primitives/test_image.h"

namespace qx::test {
namespace {

template <typename Sample>
void ExpectMirrors(const MirrorPrimitive<Sample>& mirror, int stride, int channels) {
  SCOPED_TRACE(mirror.name);
  ForEachWidth([&](int width) {
    // Heights run from 1 to 4, so there are images with a middle line that stays in place and
    // images without one: width 16 gives 1, width 17 gives 2.
    const int height = 1 + width % 4;
    for (MirrorAxis axis : {MirrorAxis::kHorizontal, MirrorAxis::kVertical, MirrorAxis::kBoth}) {
      TestImage<Sample> image(width, height, stride, stride - channels), expected = image;
      image.ForEachPixel([&](int x, int y) {
        // The axis is the line that stays fixed: kHorizontal swaps lines, kVertical swaps columns.
        const int fromX = axis == MirrorAxis::kHorizontal ? x : width - 1 - x;
        const int fromY = axis == MirrorAxis::kVertical ? y : height - 1 - y;
        // Copies only `channels` samples, so the fourth one of AC4 is expected to keep its place.
        std::copy_n(&image(fromX, fromY), channels, &expected(x, y));
      });
      ASSERT_EQ(mirror(image.View(), axis), kPrimitiveOk);
      EXPECT_TRUE(image.Matches(expected)) << "axis " << static_cast<int>(axis);
    }
  });
}

TEST(Mirror, TurnsAboutEachAxis) {
  ExpectMirrors(ippiMirror_8u_C1IR, 1, 1);
  ExpectMirrors(ippiMirror_8u_C3IR, 3, 3);
  ExpectMirrors(ippiMirror_8u_C4IR, 4, 4);
  ExpectMirrors(ippiMirror_8u_AC4IR, 4, 3);
  ExpectMirrors(ippiMirror_16u_C1IR, 1, 1);
  ExpectMirrors(ippiMirror_16u_C3IR, 3, 3);
  ExpectMirrors(ippiMirror_16u_C4IR, 4, 4);
}

}  // namespace
}  // namespace qx::test
