/*
 * Tests the step that takes three neighbouring mono samples as the three samples of one colour
 * pixel. InThrees() builds the expected image sample by sample, and Shape() compares what a layout
 * query announces with it. Further tests cover the attributes that depend on the width, the steps
 * that run afterwards, and input that the mode does not accept. SetUp() switches the step on for
 * all of them.
 */
#include <array>
#include <tuple>

#include "fixtures/step_test.h"

namespace qx::test {
namespace {

class Reinterpreter : public StepTest {
 protected:
  void SetUp() override { Set("FormatReinterpreter/FormatReinterpreterEnable", "On"); }

  void SetMode(const std::string& mode) {
    Set("FormatReinterpreter/FormatReinterpreterMode", mode);
  }

  // Every three pixels of a line become the samples of one, in this order.
  static TestImage InThrees(const TestImage& mono, TImageBufferPixelFormat format,
                            std::array<int, 3> order) {
    // The division drops an incomplete pixel at the end of a line: 640 samples give 213 pixels,
    // and the last sample is lost. `order[i]` tells which of the three mono samples becomes sample
    // i.
    TestImage colour(format, mono.width / 3, mono.height);
    for (int y = 0; y < colour.height; ++y) {
      for (int x = 0; x < colour.width; ++x) {
        for (int i = 0; i < 3; ++i) colour.Set(x, y, i, mono.At(3 * x + order[i], y));
      }
    }
    return colour;
  }

  // Leaves the sample values out, so that the answer to a layout query can be compared with a
  // processed image.
  static auto Shape(const TestImage& image) {
    return std::tuple(image.format, image.width, image.height, image.linePitch, image.bytes.size());
  }
};

TEST_F(Reinterpreter, EveryModeDeliversTheSameSamplesAsColour) {
  for (const auto& [mode, from, to] :
       {std::tuple{"Mono8_To_RGB888Packed", ibpfMono8, ibpfRGB888Packed},
        {"Mono8_To_BGR888Packed", ibpfMono8, ibpfBGR888Packed},
        {"Mono10_To_RGB101010Packed", ibpfMono10, ibpfRGB101010Packed},
        {"Mono12_To_RGB121212Packed", ibpfMono12, ibpfRGB121212Packed},
        {"Mono14_To_RGB141414Packed", ibpfMono14, ibpfRGB141414Packed},
        {"Mono16_To_RGB161616Packed", ibpfMono16, ibpfRGB161616Packed}}) {
    SetMode(mode);
    const TestImage input = TestImage::Noise(from, 640, 5);
    const TestImage expected = InThrees(input, to, {0, 1, 2});
    EXPECT_TRUE(Process(input) == expected) << mode;
    EXPECT_EQ(StepResult("FormatReinterpreter"), "Applied");
    EXPECT_EQ(Shape(QueryLayout(input)), Shape(expected)) << mode;
  }
}

TEST_F(Reinterpreter, DropsTheParityAndDividesTheTotalWidth) {
  TestImage input(ibpfMono8, 9, 2);
  // The total width is divided like the image, 3002 / 3 = 1000 without the remainder, while the
  // offset stays as it was.
  input.attributes = {{kAttrBayerParity, bmpRG}, {kAttrOffsetX, 30}, {kAttrWidthTotal, 3002}};
  EXPECT_EQ(Process(input).attributes,
            (std::map<int, int>{{kAttrOffsetX, 30}, {kAttrWidthTotal, 1000}}));
}

TEST_F(Reinterpreter, AConversionInPlaceDoesNotShearThePaddedLines) {
  Set("ImageDestination/PixelFormat", "BGR888Packed");
  const TestImage input = TestImage::Noise(ibpfMono8, 640, 200);
  // The mode is left at its default. The order 2, 1, 0 comes from the conversion to BGR888Packed
  // that follows, which swaps the outer samples of each pixel.
  const TestImage expected = InThrees(input, ibpfBGR888Packed, {2, 1, 0});
  EXPECT_TRUE(Process(input) == expected);
  EXPECT_EQ(Shape(QueryLayout(input)), Shape(expected));
}

TEST_F(Reinterpreter, TheStepsBehindItExpectColour) {
  Set("ImageDestination/PixelFormat", "Mono8");
  // The three samples of a pixel are equal, so its grey value is that same number. The tenth
  // sample of a line, 3 + 9 * y, belongs to no full pixel and must not show up.
  const auto input = TestImage::Mono(ibpfMono8, 10, 4, [](int x, int y) { return x / 3 + 9 * y; });
  const auto grey = TestImage::Mono(ibpfMono8, 3, 4, [](int x, int y) { return x + 9 * y; });
  EXPECT_TRUE(Process(input) == grey);
  EXPECT_EQ(Shape(QueryLayout(input)), Shape(grey));
}

TEST_F(Reinterpreter, AnImageThatDoesNotFitTheModePassesUnchanged) {
  // The default mode takes Mono8. For other input the step reports a failure, but the image is
  // still delivered and the query announces it unconverted.
  for (const auto format : {ibpfMono12, ibpfYUV422Packed}) {
    const TestImage input = TestImage::Noise(format, 12, 2);
    EXPECT_TRUE(Process(input) == input);
    EXPECT_EQ(StepResult("FormatReinterpreter"), "Failed");
    EXPECT_EQ(Shape(QueryLayout(input)), Shape(input));
  }
}

TEST_F(Reinterpreter, SwitchingOffHidesTheModeAndIdlesTheStep) {
  const CComponentRef mode = Find("FormatReinterpreter/FormatReinterpreterMode");
  EXPECT_EQ(mode.ReadInt(), 0x10009);
  EXPECT_FALSE(mode.IsHidden());
  Set("FormatReinterpreter/FormatReinterpreterEnable", "Off");
  EXPECT_TRUE(mode.IsHidden());
  // Nine samples would make three whole pixels, so the unchanged format comes from the switch and
  // not from a misfit.
  EXPECT_EQ(Process(TestImage(ibpfMono8, 9, 2)).format, ibpfMono8);
  EXPECT_EQ(StepResult("FormatReinterpreter"), "NotActive");
}

}  // namespace
}  // namespace qx::test
