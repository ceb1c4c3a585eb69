/*
 * Sends synthetic Bayer mosaics through the colour step and compares what comes out with values
 * worked out by hand. Most tests use a flat field, whose colour must come back in each pixel, so
 * one colour stands for the whole image. They cover the formats announced and delivered, the grey,
 * planar, packed and YUV outputs, the refusals, and the visibility of the properties. The second
 * fixture converts the same noise with and without the filter and applies its own sharpening to
 * the soft image, so it does not depend on how the demosaicing itself treats noise.
 */
#include "imageproc/steps/bayer_step_test.h"

#include <cmath>

namespace qx::test {
namespace {

using BayerStep = BayerStepTest;

// The flat colour has to hold at the borders too, where the interpolation lacks neighbours;
// ColourOf gives -1 for a channel that differs anywhere. The exact match of the attributes shows
// that the parity is gone while the offset is kept, so a later step will not take the result for a
// mosaic.
TEST_F(BayerStep, FlatFieldKeepsItsColourUpToTheBordersAndIsNoLongerAMosaic) {
  Set(kDestination, "RGB888Packed");
  for (const char* mode : {"Auto", "AdaptiveEdgeSensing"}) {
    Set("BayerConversionMode", mode);
    for (int parity = 0; parity < 4; ++parity) {
      for (int height : {2, 5}) {
        TestImage input = Flat(kField, ibpfMono8, 4, height, parity);
        input.attributes[kAttrOffsetX] = 6;
        const TestImage output = Process(input);
        EXPECT_EQ(ColourOf(output), kField) << mode << ", parity " << parity;
        EXPECT_EQ(output.height, height);
        EXPECT_THAT(output.attributes, testing::ElementsAre(testing::Pair(kAttrOffsetX, 6)));
        EXPECT_EQ(StepResult("ColorProcessing"), "Applied");
      }
    }
  }
}

TEST_F(BayerStep, AnnouncesTheFormatItDelivers) {
  constexpr struct {
    const char* processing;
    const char* saturation;
    TImageBufferPixelFormat input;
    TImageBufferPixelFormat output;
  } kCases[] = {{"Auto", "Off", ibpfMono8, ibpfRGBx888Packed},
                {"Auto", "Off", ibpfMono10, ibpfRGB101010Packed},
                {"Auto", "Off", ibpfMono12, ibpfRGB121212Packed},
                {"ColorBayer", "Off", ibpfMono14, ibpfRGB141414Packed},
                {"ColorBayer", "Off", ibpfMono16, ibpfRGB161616Packed},
                {"ColorBayer", "On", ibpfMono8, ibpfYUV422Packed},
                {"ColorBayer", "On", ibpfMono12, ibpfRGB121212Packed},
                {"ColorBayerToMono", "On", ibpfMono8, ibpfMono8},
                {"RawToPlanes", "Off", ibpfMono10, ibpfMono10},
                {"Raw", "Off", ibpfMono12, ibpfMono12}};
  // The layout query must name the same format as the processed frame, because a caller prepares
  // for the image by it. Saturation changes the choice for 8 bits, which then become YUV, but not
  // for 12 bits.
  for (const auto& [processing, saturation, input, output] : kCases) {
    SCOPED_TRACE(FindPixelFormat(output)->name);
    Set("ColorProcessing", processing);
    Set("Saturation/Mode", saturation);
    EXPECT_EQ(Process(Flat(kField, input)).format, output);
    EXPECT_EQ(QueryLayout(Flat(kField, input)).format, output);
  }
}

TEST_F(BayerStep, GreyAndPlanes) {
  Set(kDestination, "Mono8");
  // White does not reach full scale in grey: 8 bits give 254 of 255, and 12 bits give 3839 of
  // 4095, which is 15/16 of the input, rounded down.
  EXPECT_EQ(Process(Flat({255, 255, 255})).At(3, 3), 254);

  Set(kDestination, "Auto");
  Set("ColorProcessing", "ColorBayerToMono");
  EXPECT_EQ(Process(Flat({4095, 4095, 4095}, ibpfMono12)).At(3, 3), 3839);

  Set("ColorProcessing", "RawToPlanes");
  for (const auto format : {ibpfMono8, ibpfMono12}) {
    const TestImage planes = Process(Flat(kField, format));
    // The planes are the four 8x4 quarters of the 16x8 image. The points lie where they meet: (7,
    // 3) is the end of the red quarter at the top left, (8, 3) is in the blue one to its right,
    // and (7, 4) is in a green one below.
    EXPECT_EQ((Pixel{planes.At(8, 3), planes.At(7, 4), planes.At(7, 3)}), kField);
  }
}

TEST_F(BayerStep, PackedModesHalveTheHeight) {
  for (const char* mode : {"PackedInterpolation", "LinearPacked"}) {
    SCOPED_TRACE(mode);
    Set("BayerConversionMode", mode);
    for (const auto format : {ibpfMono8, ibpfMono12}) {
      Set(kDestination, "Auto");
      // Each pair of lines becomes one, and the odd line at the end is dropped: 49 / 2 = 24. The
      // layout query still gives the full 49 lines.
      const TestImage packed = Process(Flat(kField, format, 64, 49));
      EXPECT_EQ(packed.height, 24);
      EXPECT_EQ(ColourOf(packed), kField);
      EXPECT_EQ(QueryLayout(Flat(kField, format, 64, 49)).height, 49);

      Set(kDestination, "RGB888Planar");
      const TestImage planar = Process(Flat(kField, format, 64, 49));
      EXPECT_EQ(std::pair(planar.format, planar.height), std::pair(ibpfRGB888Planar, 24));
      // The red plane comes first, so kField reads backwards. Mono12 is also brought down to 8
      // bits by dividing by 16: 50 gives 3, 100 gives 6 and 25 gives 1.
      EXPECT_EQ(ColourOf(planar), (format == ibpfMono8 ? Pixel{50, 100, 25} : Pixel{3, 6, 1}));
    }
  }
}

TEST_F(BayerStep, SaturationScalesTheChromaOfYUV) {
  Set(kDestination, "YUV422Packed");
  const auto firstBytes = [&](int width) {
    const TestImage yuv = Process(Flat(kField, ibpfMono8, width));
    return std::vector<int>(yuv.bytes.begin(), yuv.bytes.begin() + 4);
  };
  // The bytes are Y, U, Y, V, with 128 as neutral chroma. Y is 0.299 * 50 + 0.587 * 100 + 0.114 *
  // 25 = 76.5, cut to 76.
  EXPECT_EQ(firstBytes(4), (std::vector{76, 102, 76, 104}));

  // U with (-75, -147, 223), V with (629, -527, -102)
  Set("Saturation/Mode", "On");
  Set("Saturation/UVWeighting", "0.5");
  // The coefficients are thousandths for red, green and blue. U is 128 + (-75 * 50 - 147 * 100 +
  // 223 * 25) / 1000 = 115.1, and V is 128 + (629 * 50 - 527 * 100 - 102 * 25) / 1000 = 104.2.
  EXPECT_EQ(firstBytes(32), (std::vector{76, 115, 76, 104}));
  Set("Saturation/Saturation_pc", "0");
  EXPECT_EQ(firstBytes(32), (std::vector{76, 128, 76, 128}));
}

TEST_F(BayerStep, WhatCannotBeConvertedPassesUnchanged) {
  const TestImage mono = TestImage::Noise(ibpfMono8, 8, 8);
  // Without a parity the image is no mosaic. The default processing then has nothing to do,
  // whereas an explicit ColorBayer cannot be fulfilled and counts as failed, as it does for a
  // mosaic of one line or one column.
  EXPECT_TRUE(Process(mono) == mono);
  EXPECT_EQ(StepResult("ColorProcessing"), "NotActive");

  Set("ColorProcessing", "ColorBayer");
  for (const TestImage& input :
       {mono, Flat(kField, ibpfMono8, 8, 1), Flat(kField, ibpfMono8, 1, 8)}) {
    EXPECT_TRUE(Process(input) == input);
    EXPECT_EQ(StepResult("ColorProcessing"), "Failed");
  }

  Set(kDestination, "YUV422_UYVYPacked");
  Process(Flat());
  EXPECT_EQ(StepResult("ColorProcessing"), "NotActive");
}

TEST_F(BayerStep, ShowsOnlyThePropertiesThatHaveAnEffect) {
  using testing::ElementsAre;
  const auto shownAfter = [&](const char* path, const char* value) {
    Set(path, value);
    std::vector<std::string> shown;
    for (const char* name : {"BayerConversionMode", "WhiteBalance", "WhiteBalanceCalibration",
                             "WhiteBalanceSettings-1", "WhiteBalanceSettings-4",
                             "WhiteBalanceSettings-4/WBAoi", "Filter", "Saturation"}) {
      if (!Find(name).IsHidden()) shown.push_back(name);
    }
    return shown;
  };
  // In Auto the visibility depends on the last image: after plain mono nothing is shown, and the
  // same setting shows the properties once a mosaic has been processed.
  Process(TestImage(ibpfMono8, 4, 4));
  EXPECT_THAT(shownAfter("ColorProcessing", "Auto"), ElementsAre());
  Process(Flat());
  EXPECT_THAT(shownAfter("ColorProcessing", "Auto"),
              ElementsAre("BayerConversionMode", "WhiteBalance", "WhiteBalanceCalibration",
                          "WhiteBalanceSettings-1", "Filter"));
  EXPECT_THAT(shownAfter("ColorProcessing", "Raw"), ElementsAre());
  Set("ColorProcessing", "ColorBayerToMono");
  EXPECT_THAT(shownAfter("WhiteBalance", "BlueSky"), ElementsAre("WhiteBalance", "Filter"));
  Set("WhiteBalance", "User4");
  EXPECT_THAT(shownAfter("WhiteBalanceSettings-4/WBAoiMode", "UseAoi"),
              ElementsAre("WhiteBalance", "WhiteBalanceCalibration", "WhiteBalanceSettings-4",
                          "WhiteBalanceSettings-4/WBAoi", "Filter"));
}

class Sharpen : public BayerStepTest {
 protected:
  static TestImage Noise(int height = 7) {
    TestImage mosaic = TestImage::Noise(ibpfMono8, 22, height);
    mosaic.attributes[kAttrBayerParity] = bmpGR;
    return mosaic;
  }

  // The converted image without and with sharpening.
  std::pair<TestImage, TestImage> SoftAndSharp(const TestImage& mosaic, int filter = 1) {
    // The filter stays at the given value afterwards, so a later Process in the same test is
    // sharpened too.
    Find("Filter").WriteInt(0);
    TestImage soft = Process(mosaic);
    Find("Filter").WriteInt(filter);
    return {std::move(soft), Process(mosaic)};
  }

  // The first and the last line are not looked at: their neighbours stand in for them.
  static int Sharpened(const TestImage& image, int x, int y, int channel) {
    const int centre = image.At(x, y, channel);
    if (x == 0 || y == 0 || x == image.width - 1 || y == image.height - 1) return centre;
    int sum = 17 * centre;
    for (int i = 0; i < 9; ++i) {
      sum -= image.At(x + i % 3 - 1, std::clamp(y + i / 3 - 1, 1, image.height - 2), channel);
    }
    // In the default rounding mode nearbyint takes halves to the even number: 2.5 becomes 2 and
    // 3.5 becomes 4.
    return std::clamp(static_cast<int>(std::nearbyint(sum / 8.0)), 0, 255);
  }

  static void ExpectSharpened(const TestImage& soft, const TestImage& sharp) {
    for (int y = 0; y < soft.height; ++y) {
      for (int x = 0; x < soft.width; ++x) {
        for (int c = 0; c < soft.Info().ChannelCount(); ++c) {
          ASSERT_EQ(sharp.At(x, y, c), Sharpened(soft, x, y, c)) << x << ", " << y;
        }
      }
    }
  }
};

TEST_F(Sharpen, ActsOnTheInnerPixelsOfGreyAndRGBx) {
  for (const char* destination : {"Mono8", "RGBx888Packed"}) {
    SCOPED_TRACE(destination);
    Set(kDestination, destination);
    for (int height : {3, 7}) {
      const auto [soft, sharp] = SoftAndSharp(Noise(height));
      ExpectSharpened(soft, sharp);
    }
  }
}

TEST_F(Sharpen, LuminanceMethodSharpensGreyAndKeepsAFlatColour) {
  Find("Filter").AddDictEntry("Luminance", 2);
  // The edge-sensing conversion keeps an edge grey, except near the border.
  Set("BayerConversionMode", "AdaptiveEdgeSensing");
  const auto grey = [](int x, int) { return x < 8 ? Pixel{80, 80, 80} : Pixel{160, 160, 160}; };
  const TestImage edge = SoftAndSharp(MosaicOf(ibpfMono8, 16, 16, bmpRG, grey), 2).second;
  // Sharpening gives twice the centre less the mean of its neighbours. At x = 7 three of the eight
  // are 160, so the mean is 110 and 160 - 110 = 50. At x = 8 three are 80, the mean is 130, and
  // 320 - 130 = 190.
  EXPECT_EQ(PixelAt(edge, 7, 8), (Pixel{50, 50, 50}));
  EXPECT_EQ(PixelAt(edge, 8, 8), (Pixel{190, 190, 190}));

  const Pixel colour = ColourOf(Process(Flat()));
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(colour[c], kField[c], 2);
}

TEST_F(Sharpen, YUVIsSharpenedInsideTheConversion) {
  Set(kDestination, "YUV422Packed");
  const auto [soft, sharp] = SoftAndSharp(Noise());
  for (int x = 1; x < soft.width - 1; ++x) {
    const int twice = 4 * soft.At(x, 0) - soft.At(x - 1, 0) - soft.At(x + 1, 0);
    EXPECT_EQ(sharp.At(x, 0), std::clamp(twice / 2, 0, 255));
  }
}

TEST_F(Sharpen, OtherFormatsAndTwoLinesPassUnsharpened) {
  // RGB888Packed is not sharpened at any height tested here, and two lines of Mono8 have no inner
  // line. The conversion still takes place, so the step reports Applied.
  for (const auto& [destination, height] : {std::pair{"RGB888Packed", 7}, {"Mono8", 2}}) {
    Set(kDestination, destination);
    const auto [soft, sharp] = SoftAndSharp(Noise(height));
    EXPECT_TRUE(sharp == soft) << destination;
    EXPECT_EQ(StepResult("ColorProcessing"), "Applied");
  }
}

}  // namespace
}  // namespace qx::test
