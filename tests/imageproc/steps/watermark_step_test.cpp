/*
 * Draws the crossed bars of the watermark into small images and checks where they lie, which
 * values they take and which settings are visible. The fixture enables the generator, and Bars
 * turns a black image into text so that positions can be read off. Colour tests compare single
 * pixels or whole buffers instead. A derived fixture limits the driver to one request to show what
 * the filter keeps from one frame to the next.
 */
#include "fixtures/step_test.h"

namespace qx::test {
namespace {

class WatermarkStep : public StepTest {
 protected:
  // Takes options so that a derived fixture can change the driver.
  explicit WatermarkStep(TestDriverOptions options = {}) : StepTest(std::move(options)) {}
  void SetUp() override { Choose("Enable", "On"); }

  void Choose(const std::string& name, const std::string& value) {
    Set("WatermarkGenerator/Watermark" + name, value);
  }
  bool IsHidden(const std::string& name) {
    return Find("WatermarkGenerator/Watermark" + name).IsHidden();
  }

  // A black image with the watermark: per line, how many bars cover each pixel.
  std::string Bars(int width, int height) {
    const TestImage output = Process(TestImage(ibpfMono8, width, height));
    std::string text;
    for (int y = 0; y < height; ++y) {
      if (y > 0) text += ' ';
      // The standard colour adds a quarter of the range per bar: 0, 64 and 128 give '.', '1' and
      // '2'. This holds only for the standard colour mode.
      for (int x = 0; x < width; ++x) text += ".12"[output.At(x, y) / 64];
    }
    return text;
  }
};

TEST_F(WatermarkStep, BarsAreCentredOrPlacedAndStayInsideTheImage) {
  Choose("ThicknessUser", "7");  // not yet in force
  // Centring rounds down: (6 - 1) / 2 = 2 and (4 - 1) / 2 = 1, with bars one pixel thick.
  EXPECT_EQ(Bars(6, 4), "..1... 112111 ..1... ..1...");
  EXPECT_EQ(Bars(4, 1), "1211");

  Choose("PositionMode", "User");
  Choose("ThicknessMode", "User");
  const struct {
    const char *x, *y, *thickness;
    int height;
    const char* bars;
  } cases[] = {
      {"2", "1", "2", 4, "122111 122111 .11... .11..."},
      {"5", "0", "3", 5, "111122 111122 111122 ....11 ....11"},
      {"3", "3", "5", 4, ".11... 122111 122111 .11..."},
      {"2147483647", "2147483647", "500", 3, ".....1 .....1 111112"},
      {"2", "0", "1", 1, "......"},
  };
  for (const auto& c : cases) {
    Choose("PositionUserX", c.x);
    Choose("PositionUserY", c.y);
    Choose("ThicknessUser", c.thickness);
    EXPECT_EQ(Bars(6, c.height), c.bars);
  }
}

// Mono8: 200 + 64 = 264 wraps to 8, and the second bar makes it 72. The quarter grows with the bit
// depth: for mono12, 3500 + 1024 - 4096 = 428. Inverting gives 1023 - 100 = 923, and doing it
// twice restores 100.
TEST_F(WatermarkStep, QuarterWrapsAndTheCrossingIsProcessedTwice) {
  const struct {
    const char* mode;
    TImageBufferPixelFormat format;
    int input, bar, crossing;
  } cases[] = {{"Standard", ibpfMono8, 200, 8, 72},
               {"Standard", ibpfMono12, 3500, 428, 1452},
               {"Standard", ibpfMono16, 60000, 10848, 27232},
               {"Inverted", ibpfMono10, 100, 923, 100}};
  for (const auto& c : cases) {
    Choose("ColorMode", c.mode);
    const TestImage output =
        Process(TestImage::Mono(c.format, 3, 3, [&](int, int) { return c.input; }));
    EXPECT_EQ(output.At(0, 0), c.input);
    EXPECT_EQ(output.At(1, 0), c.bar);
    EXPECT_EQ(output.At(2, 1), c.bar);
    EXPECT_EQ(output.At(1, 1), c.crossing);
  }
}

// Values go by position in memory, not by colour name. Each is cut to the low bits of the format:
// 0x5FF becomes 0xFF in 8 bits and 0x1FF in 10, and 0x100 becomes 0 in 8. In the YUV422 formats
// just luma takes the colour, and the fourth samples stay as they were.
TEST_F(WatermarkStep, UserColourGoesToTheSamplesInMemoryOrderAndToEachPlane) {
  constexpr int kKept = -1;
  const std::pair<TImageBufferPixelFormat, std::vector<int>> cases[] = {
      {ibpfRGB888Packed, {0xFF, 0x00, 0x80}},
      {ibpfRGBx888Packed, {0xFF, 0x00, 0x80, kKept}},
      {ibpfRGB888Planar, {0xFF, 0x00, 0x80}},
      {ibpfRGBx888Planar, {0xFF, 0x00, 0x80, kKept}},
      {ibpfRGB161616Packed, {0x5FF, 0x100, 0x80}},
      {ibpfYUV444_UYV_10Packed, {0x1FF, 0x100, 0x80}},
      {ibpfYUV422Packed, {0xFF, kKept}},
      {ibpfYUV422_UYVYPacked, {kKept, 0xFF}},
      {ibpfYUV422_10Packed, {0x1FF, kKept}},
      {ibpfYUV422_UYVY_10Packed, {kKept, 0x1FF}},
      {ibpfYUV422Planar, {0xFF}},
  };
  Choose("ColorMode", "User");
  Choose("ColorUser", "0x5FF;0x100;0x80;7");
  for (const auto& [format, samples] : cases) {
    const TestImage input = TestImage::Noise(format, 8, 5);
    TestImage expected = input;
    for (int i = 0; i < std::ssize(samples); ++i) {
      if (samples[i] == kKept) continue;
      for (int x = 0; x < 8; ++x) expected.Set(x, 2, i, samples[i]);
      for (int y = 0; y < 5; ++y) expected.Set(3, y, i, samples[i]);
    }
    EXPECT_EQ(Process(input).bytes, expected.bytes) << input.Info().name;
  }
}

// Each frame meets the filter as the one before left it.
class WatermarkStepInOneSlot : public WatermarkStep {
 protected:
  WatermarkStepInOneSlot() : WatermarkStep({.requestCount = 1}) {}
};

TEST_F(WatermarkStepInOneSlot, ChannelsThatTheUserColourLeavesOutKeepTheirEarlierColour) {
  using testing::ElementsAre;
  const auto barColour = [&] {
    // Pixel (1, 0) is on the vertical bar but off the crossing, so the colour is applied once.
    const TestImage output = Process(TestImage(ibpfRGB888Packed, 3, 3));
    return std::vector{output.At(1, 0, 0), output.At(1, 0, 1), output.At(1, 0, 2)};
  };
  // A host cannot shorten the list, but a stored setting with fewer values loads as such.
  const auto loadUserColour = [&](const std::string& values, int count) {
    // The values must be written before the count is reduced.
    Choose("ColorUser", values);
    Find("WatermarkGenerator/WatermarkColorUser").SetValueCount(count);
  };
  Choose("ColorMode", "User");
  Choose("ColorUser", "0x10;0x20;0x30;0x40");
  EXPECT_THAT(barColour(), ElementsAre(0x10, 0x20, 0x30));

  // The standard colour leaves the user colour alone, and a shorter list sets only its channels.
  Choose("ColorMode", "Standard");
  // Loaded while the standard colour is in use, the single value waits until the user mode
  // returns; then the first channel becomes 0x50 and the others still show 0x20 and 0x30.
  loadUserColour("0x50", 1);
  EXPECT_THAT(barColour(), ElementsAre(64, 64, 64));
  Choose("ColorMode", "User");
  EXPECT_THAT(barColour(), ElementsAre(0x50, 0x20, 0x30));
  loadUserColour("0x60;0x70", 2);
  EXPECT_THAT(barColour(), ElementsAre(0x60, 0x70, 0x30));
  // An empty list changes no channel, so the last colour remains complete.
  Find("WatermarkGenerator/WatermarkColorUser").SetValueCount(0);
  EXPECT_THAT(barColour(), ElementsAre(0x60, 0x70, 0x30));
}

// A value shows only while its mode is "User". Switching the generator off hides the modes too,
// although they still say "User", and leaves the image black.
TEST_F(WatermarkStep, OnlyTheSettingsInUseAreShown) {
  const std::pair<const char*, const char*> dependents[] = {{"PositionMode", "PositionUserX"},
                                                            {"PositionMode", "PositionUserY"},
                                                            {"ColorMode", "ColorUser"},
                                                            {"ThicknessMode", "ThicknessUser"}};
  for (const auto& [mode, value] : dependents) EXPECT_TRUE(IsHidden(value)) << value;
  for (const auto& [mode, value] : dependents) {
    Choose(mode, "User");
    EXPECT_FALSE(IsHidden(mode) || IsHidden(value)) << value;
  }
  Choose("Enable", "Off");
  for (const auto& [mode, value] : dependents) EXPECT_TRUE(IsHidden(mode) && IsHidden(value));
  EXPECT_TRUE(IsHidden("Layout"));
  EXPECT_EQ(Bars(2, 2), ".. ..");
}

}  // namespace
}  // namespace qx::test
