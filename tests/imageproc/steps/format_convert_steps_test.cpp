/*
 * Tests the two places where a pixel format is converted: FormatConvertInternal, ahead of steps
 * that cannot work on packed data, and FormatConvert, which delivers the format asked for. Each
 * test sets the wish, processes an image and reads from the step results which of the two did the
 * work. The layout query has to agree with the image that is really delivered.
 */
#include <string>
#include <tuple>

#include "fixtures/step_test.h"

namespace qx::test {
namespace {

class FormatConvertSteps : public StepTest {
 protected:
  void AskFor(const std::string& format) { Set("ImageDestination/PixelFormat", format); }
};

TEST_F(FormatConvertSteps, AutoAndRawDeliverWhatWasCaptured) {
  EXPECT_EQ(Get("ImageDestination/PixelFormat"), "Auto");
  EXPECT_EQ(Find("ImageDestination/PixelFormat").DictionarySize(), 29);
  for (const char* wish : {"Auto", "Raw"}) {
    AskFor(wish);
    const TestImage input = TestImage::Noise(ibpfMono12Packed_V2, 6, 2);
    EXPECT_TRUE(Process(input) == input);
    EXPECT_EQ(StepResult("FormatConvertInternal"), "NotActive");
    EXPECT_EQ(StepResult("FormatConvert"), "NotActive");
  }
}

TEST_F(FormatConvertSteps, PackedInputIsUnpackedEarlyOnlyForAStepThatNeedsIt) {
  for (const auto& [packed, unpacked] : {std::pair{ibpfMono12Packed_V1, ibpfMono12},
                                         {ibpfMono12Packed_V2, ibpfMono12},
                                         {ibpfBGR101010Packed_V2, ibpfRGB101010Packed}}) {
    const TestImage input = TestImage::Noise(packed, 6, 4);
    // Without rotation no step needs unpacked data, so the conversion is left to the end.
    Set("Rotation/RotationEnable", "Off");
    AskFor(FindPixelFormat(unpacked)->StrippedName());
    const TestImage upright = Process(input);
    EXPECT_EQ(StepResult("FormatConvertInternal"), "NotActive");
    EXPECT_EQ(StepResult("FormatConvert"), "Applied");

    Set("Rotation/RotationEnable", "On");
    const TestImage turned = Process(input);
    EXPECT_EQ(StepResult("FormatConvertInternal"), "Applied");
    EXPECT_EQ(StepResult("FormatConvert"), "NotActive");
    // `upright` is unpacked already, so turning it must give the same image as unpacking and
    // turning in one go.
    EXPECT_TRUE(turned == Process(upright));

    // Rotation is still on, so even without a wish the packed format cannot be kept.
    AskFor("Auto");
    EXPECT_EQ(QueryLayout(input).format, unpacked);
  }
}

TEST_F(FormatConvertSteps, TheLayoutQueryAnnouncesTheConvertedImage) {
  const TestImage input(ibpfMono8, 65, 49);
  // 65 x 49 are 3185 pixels: at 12 bits each 4777.5 bytes, rounded up to 4778, and at 6 bytes each
  // 19110.
  for (const auto& [format, size] :
       {std::pair{ibpfYUV411_UYYVYY_Packed, 4778u}, {ibpfRGB161616Packed, 19110u}}) {
    AskFor(FindPixelFormat(format)->StrippedName());
    for (const TestImage& image : {QueryLayout(input), Process(input)}) {
      EXPECT_EQ(std::tuple(image.format, image.width, image.bytes.size()),
                std::tuple(format, 65, size));
    }
  }
}

}  // namespace
}  // namespace qx::test
