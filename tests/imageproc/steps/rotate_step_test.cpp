/*
 * Turns images through the processing chain and checks the pixels, the size and the reported step
 * result. The fixture only enables rotation, so tests that set no angle rely on the default
 * quarter turn. Noise is compared with a reference built pixel by pixel, a constant image shows
 * what an oblique angle fills in, and the remaining tests cover images that pass through unturned.
 */
#include "fixtures/step_test.h"

namespace qx::test {
namespace {

class Rotation : public StepTest {
 protected:
  void SetUp() override { Set("Rotation/RotationEnable", "On"); }
};

TEST_F(Rotation, QuarterTurnMovesEverySampleAndKeepsTheAttributes) {
  for (const auto format : {ibpfMono8, ibpfMono12, ibpfRGB888Packed, ibpfRGBx888Packed,
                            ibpfYUV444_10Packed, ibpfRGB888Planar}) {
    TestImage input = TestImage::Noise(format, 301, 240);
    input.attributes[kAttrOffsetX] = 7;

    // Width and height change places: 301 x 240 becomes 240 x 301.
    TestImage expected(format, input.height, input.width);
    expected.attributes = input.attributes;
    for (int y = 0; y < expected.height; ++y) {
      for (int x = 0; x < expected.width; ++x) {
        for (int i = 0; i < input.SamplesPerPixel(); ++i) {
          // A counterclockwise turn: output (0, 0) reads input (300, 0), the top right corner, and
          // output (0, 300) reads input (0, 0).
          expected.Set(x, y, i, input.At(input.width - 1 - y, x, i));
        }
      }
    }
    EXPECT_TRUE(Process(input) == expected) << input.Info().name;
  }
}

TEST_F(Rotation, ObliqueAngleFillsTheAnnouncedBoundingBoxWithZeros) {
  Set("Rotation/RotationAngle", "45");
  TestImage input(ibpfRGBx888Planar, 640, 480);
  std::ranges::fill(input.bytes, 200);

  const TestImage output = Process(input);
  // Each side of the box is (640 + 480) * cos 45° = 791.96, cut to 791.
  ASSERT_EQ(std::pair(output.width, output.height), std::pair(791, 791));
  EXPECT_EQ(QueryLayout(input).bytes.size(), output.bytes.size());
  EXPECT_EQ(output.At(395, 395, 2), 200);
  EXPECT_EQ(output.At(790, 0, 2), 0);
  // Pixel (395, 395) is in the middle of the turned image and (790, 0) in an empty corner. No
  // value between 0 and 200 may appear, so edges are not blended with the fill.
  EXPECT_TRUE(std::ranges::all_of(output.bytes, [](int byte) { return byte == 0 || byte == 200; }));
}

TEST_F(Rotation, ImageThatCannotBeRotatedPassesUnchanged) {
  for (const TestImage& input :
       {TestImage::Noise(ibpfMono8, 8, 1), TestImage::Noise(ibpfYUV422Packed, 8, 8)}) {
    EXPECT_TRUE(Process(input) == input);
    EXPECT_EQ(StepResult("Rotation"), "Failed");
  }
  // The layout query has to foresee the failure; a turned 8 x 4 image would be 4 wide.
  EXPECT_EQ(QueryLayout(TestImage(ibpfYUV422Packed, 8, 4)).width, 8);
}

TEST_F(Rotation, SwitchingOffHidesTheAngleAndIdlesTheStep) {
  EXPECT_FALSE(Find("Rotation/RotationAngle").IsHidden());
  Set("Rotation/RotationEnable", "Off");
  EXPECT_TRUE(Find("Rotation/RotationAngle").IsHidden());
  EXPECT_EQ(Process(TestImage(ibpfMono8, 8, 4)).width, 8);
  EXPECT_EQ(StepResult("Rotation"), "NotActive");
}

}  // namespace
}  // namespace qx::test
