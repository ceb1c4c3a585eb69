// Takes every pair of formats through the converter and compares with the reference model.
#include <cstdlib>
#include <span>
#include <tuple>
#include <utility>

#include "fixtures/step_test.h"
#include "formatconvert/format_families.h"
#include "formatconvert/reference_picture.h"
#include "formatconvert/route_table.h"

namespace qx::test {
namespace {

using namespace formats;
using Format = TImageBufferPixelFormat;

// The width from which a pair can be converted; below it CheckPair expects a failure. A 411 source
// needs a whole group of four pixels for the targets listed, and packed 422 to packed 444 needs a
// whole pair. The remaining pairs work from a single pixel.
int MinimumWidth(Format from, Format to) {
  const PixelFormatSet packed422{kYUV422, kDeepYUV422};
  const PixelFormatSet packed444{kYUV444, kDeepYUV444};
  if (from == to) return 1;
  if (from == ibpfYUV411_UYYVYY_Packed)
    return PixelFormatSet{kRGB, packed422, packed444}.Contains(to) ? 4 : 1;
  if (to == ibpfYUV411_UYYVYY_Packed) return PixelFormatSet{kRGB, packed422}.Contains(from) ? 2 : 1;
  return packed422.Contains(from) && packed444.Contains(to) ? 2 : 1;
}

testing::AssertionResult Matches(const ReferencePicture& actual, const ExpectedPicture& expected) {
  for (std::size_t i = 0; i < actual.pixels.size(); ++i) {
    for (int channel = 0; channel < 3; ++channel) {
      const int is = actual.pixels[i][channel];
      const int should = expected.picture.pixels[i][channel];
      // A deviation must equal the rounding step, not just stay below it. With a step of 4, being
      // off by 2 is an error, since values widened from 8 to 10 bits move in fours.
      if (is == should || std::abs(is - should) == expected.roundingStep) continue;
      return testing::AssertionFailure()
             << "channel " << channel << " at " << i % actual.width << ", " << i / actual.width
             << " is " << is << ", not " << should;
    }
  }
  return testing::AssertionSuccess();
}

// Sends images through the processing chain with the destination format as a setting. The step
// must report Failed and leave the format alone when the line is too narrow, NotActive when both
// formats are equal, and Applied otherwise. Pixels are compared with the model in the last two
// cases.
class AllPairsTest : public StepTest {
 protected:
  void CheckAllPairs(int width, int height, std::span<const Format> sources = kConvertibleFormats) {
    for (const Format from : sources) {
      const TestImage input = TestImage::Noise(from, width, height, width);
      // Decoded once per source, as CheckPair only reads it.
      const ReferencePicture picture = Decode(input);
      for (const Format to : kConvertibleFormats) CheckPair(input, picture, *FindPixelFormat(to));
    }
  }

  void CheckPair(const TestImage& input, const ReferencePicture& picture,
                 const PixelFormatInfo& to) {
    SCOPED_TRACE(testing::Message() << input.Info().name << " to " << to.name << ", " << input.width
                                    << " x " << input.height);
    Set("ImageDestination/PixelFormat", to.StrippedName());
    const TestImage output = Process(input);
    if (input.width < MinimumWidth(input.format, to.format)) {
      EXPECT_EQ(StepResult("FormatConvert"), "Failed");
      EXPECT_EQ(output.format, input.format);
      return;
    }
    EXPECT_EQ(StepResult("FormatConvert"), to.format == input.format ? "NotActive" : "Applied");
    // A mismatch has to end the check here, because Matches() indexes the expected pixels by the
    // size of the actual picture.
    ASSERT_EQ(std::tuple(output.format, output.width, output.height),
              std::tuple(to.format, input.width, input.height));
    EXPECT_TRUE(Matches(Decode(output), Convert(picture, input.format, to.format)));
  }
};

TEST_F(AllPairsTest, EveryWayOfEndingAPairOrGroup) {
  // These widths give remainders of one to three pixels, both alone and behind a whole group of
  // four.
  for (int width = 1; width <= 8; ++width) CheckAllPairs(width, 3);
}

TEST_F(AllPairsTest, EvenSizeWiderThanAVector) { CheckAllPairs(132, 4); }

// The sources whose lines are hardest to find, and those with the longest routes.
TEST_F(AllPairsTest, OddSizeOfSeveralBlocks) {
  CheckAllPairs(711, 49,
                std::array{ibpfMono12Packed_V1, ibpfBGR101010Packed_V2, ibpfRGBx888Planar,
                           ibpfYUV411_UYYVYY_Packed, ibpfYUV422_UYVY_10Packed, ibpfYUV422Planar});
}

TEST_F(AllPairsTest, OddSizeOfSeveralStripsPerBlock) {
  for (const auto& [from, to] : {std::pair{ibpfMono12Packed_V1, ibpfYUV422_10Packed},
                                 {ibpfYUV422_UYVYPacked, ibpfMono12Packed_V2},
                                 {ibpfRGB888Planar, ibpfRGBx888Packed}}) {
    // 8201 is 4 * 2050 + 1, so each line ends in a single pixel without a partner.
    const TestImage input = TestImage::Noise(from, 8201, 67);
    CheckPair(input, Decode(input), *FindPixelFormat(to));
  }
}

}  // namespace
}  // namespace qx::test
