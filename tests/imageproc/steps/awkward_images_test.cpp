// Every step over every format at tiny and odd sizes, and over padded lines. Where a test
// only asks for a delivery, it is there for the sanitizers to watch.
#include <sanitizer/asan_interface.h>

#include "fixtures/step_test.h"

namespace qx::test {
namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

// `step` is the name whose result is asked for afterwards. It need not be the prefix of the
// settings: SoftScaler is driven through properties of ImageDestination.
struct Recipe {
  std::string step;
  Settings settings;
};

// A step may appear several times, as Mirror does, and each entry then has to prove itself on its
// own. What a recipe does not list keeps the value it has.
std::vector<Recipe> Recipes() {
  std::vector<Recipe> recipes = {
      {"DefectivePixelsFilter", {{"DefectivePixelsFilter/Mode", "Calibrate cold pixel"}}},
      {"GainOffsetKnee",
       {{"GainOffsetKnee/GainOffsetKneeEnable", "On"},
        {"GainOffsetKnee/GainOffsetKneeMasterOffset_pc", "-5"},
        {"GainOffsetKnee/GainOffsetKneeChannels/Channel-0/Gain", "1.5"}}},
      {"Mirror", {{"Mirror/MirrorModeGlobal", "LeftRight"}}},
      {"Mirror", {{"Mirror/MirrorModeGlobal", "TopDown"}}},
      {"Mirror",
       {{"Mirror/MirrorOperationMode", "ChannelBased"},
        {"Mirror/MirrorChannels/Channel-0/MirrorMode", "TopDown"},
        {"Mirror/MirrorChannels/Channel-1/MirrorMode", "LeftRight"}}},
      {"ColorTwist",
       {{"ColorTwist/ColorTwistEnable", "On"}, {"ColorTwist/ColorTwistRow0", "0.5;1;0;3"}}},
      {"LUTOperations", {{"LUTOperations/LUTEnable", "On"}}},
      {"WatermarkGenerator", {{"WatermarkGenerator/WatermarkEnable", "On"}}},
  };
  for (const char* angle : {"90", "33"}) {
    recipes.push_back(
        {"Rotation", {{"Rotation/RotationEnable", "On"}, {"Rotation/RotationAngle", angle}}});
  }
  // The first pair fixes the element type, and the bare braces after it are converted to it.
  for (const auto& [mode, aoi] :
       {std::pair{"NearestNeighbor", "Off"}, {"Linear", "On"}, {"Cubic", "Off"}}) {
    recipes.push_back({"SoftScaler",
                       {{"ImageDestination/ScalerMode", "On"},
                        {"ImageDestination/ScalerInterpolationMode", mode},
                        {"ImageDestination/ScalerAoiEnable", aoi},
                        {"ImageDestination/ScalerAoi/X", "3"},
                        {"ImageDestination/ImageWidth", "67"},
                        {"ImageDestination/ImageHeight", "65"}}});
  }
  for (const auto& [mode, deinterlace] :
       {std::pair{"Vertical", "Off"}, {"Horizontal", "On"}, {"ExtractSingle", "Off"}}) {
    recipes.push_back({"ChannelSplit",
                       {{"ChannelSplit/ChannelSplitEnable", "On"},
                        {"ChannelSplit/ChannelSplitMode", mode},
                        {"ChannelSplit/ChannelSplitChannelIndex", "2"},
                        {"ChannelSplit/ChannelSplitDeinterlaceEnable", deinterlace}}});
  }
  return recipes;
}

class AwkwardImages : public StepTest {
 protected:
  // The widest is a vector and a rest.
  static constexpr std::pair<int, int> kSizes[] = {{1, 1}, {1, 4}, {2, 2}, {5, 1}, {3, 3}, {71, 7}};

  // With Raw the colour step leaves a mosaic as it is, so the steps under test get single-channel
  // data that still has its Bayer parity. The demosaicing test overrides this.
  AwkwardImages() { Set("ColorProcessing", "Raw"); }

  // The capture memory is a single allocation, in which the address sanitizer would see no overrun;
  // so the bytes behind the image are fenced off.
  TestImage ProcessFenced(const TestImage& input) {
    constexpr int kFenceBytes = 512;
    const std::uint8_t* end = nullptr;
    // The image's place in memory is looked up when the camera executes the request, and the fence
    // starts at the first byte behind the data. The hook writes to the `end` of this call, which
    // is why each call installs its own before processing.
    Driver().Camera().SetBehaviour({.onExecute = [&](CProcHead& request) {
      end = request.layout->Data() + request.layout->DataSize();
      ASAN_POISON_MEMORY_REGION(end, kFenceBytes);
    }});
    TestImage output = Process(input);
    // A fence left standing would report a legitimate access as soon as a larger image used the
    // same memory. `end` is still null if the hook did not run, and then there is nothing to take
    // down.
    if (end) ASAN_UNPOISON_MEMORY_REGION(end, kFenceBytes);
    return output;
  }

  // The settings are made anew for every image, as a calibration takes its own back.
  TestImage ProcessWith(const Settings& settings, const TestImage& input) {
    // Former values are put in at the front, so they are restored in reverse order. If a path
    // occurred twice, going from 0 to 1 and then to 2, the list would hold 1, 0 and the property
    // would end at 0 again.
    Settings former;
    for (const auto& [path, value] : settings) {
      former.emplace(former.begin(), path, Get(path));
      Set(path, value);
    }
    TestImage output = ProcessFenced(input);
    for (const auto& [path, value] : former) Set(path, value);
    return output;
  }

  // The parity follows from the size so that kSizes covers all four: 3x3 gives (3 + 1) % 4 = 0,
  // 1x1 and 5x1 give 1, 71x7 gives 74 % 4 = 2, and 1x4 and 2x2 give 3.
  static TestImage Mosaic(TImageBufferPixelFormat format, int width, int height) {
    TestImage image = TestImage::Noise(format, width, height);
    image.attributes[kAttrBayerParity] = (width + height / 2) % 4;
    return image;
  }
};

TEST_F(AwkwardImages, EveryStepDeliversEveryFormat) {
  for (const auto& [step, settings] : Recipes()) {
    // Not every step can handle every format and size, so a single refusal is no failure. A recipe
    // that is never applied is one, since it would test nothing.
    bool applied = false;
    for (const PixelFormatInfo& info : kPixelFormats) {
      for (const auto& [width, height] : kSizes) {
        SCOPED_TRACE(testing::Message()
                     << step << ' ' << info.name << ' ' << width << 'x' << height);
        ProcessWith(settings, TestImage::Noise(info.format, width, height));
        // Single-channel data can be plain grey or a mosaic, so it is sent both ways. The result
        // read below then belongs to the mosaic.
        if (info.ChannelCount() == 1) ProcessWith(settings, Mosaic(info.format, width, height));
        if (HasFailure()) return;
        applied |= StepResult(step) == "Applied";
      }
    }
    EXPECT_TRUE(applied) << step;
  }
}

TEST_F(AwkwardImages, CorrectionsFlattenTheGreyImageTheyWereCalibratedOn) {
  for (const std::string step : {"DarkCurrentFilter", "FlatFieldFilter"}) {
    Set(step + "/CalibrationImageCount", "1");
    for (const auto format : {ibpfMono8, ibpfMono12}) {
      for (const auto& [width, height] : kSizes) {
        SCOPED_TRACE(testing::Message() << step << ' ' << format << ' ' << width << 'x' << height);
        const auto input =
            TestImage::Mono(format, width, height, [](int x, int y) { return 50 + x + y; });
        // A count of 1 lets this one image complete the calibration. ProcessWith then puts the
        // mode back, so the correction has to be switched on for the second pass.
        ProcessWith({{step + "/Mode", "Calibrate"}}, input);
        const TestImage output = ProcessWith({{step + "/Mode", "On"}}, input);
        // The values rise from 50 in the first corner to 50 + width + height - 2 in the last, and
        // the mean lies halfway: 71x7 runs from 50 to 126 and gives 88. For 1x4 the true mean is
        // 51.5 and the division gives 51, hence the tolerance of 1.
        const int mean = 50 + (width + height - 2) / 2;
        EXPECT_NEAR(output.At(0, 0), mean, 1);
        EXPECT_NEAR(output.At(width - 1, height - 1), mean, 1);
      }
    }
  }
}

TEST_F(AwkwardImages, EveryDemosaicingRouteDelivers) {
  Set("ColorProcessing", "ColorBayer");
  // The gains and the sharpening are switched on as well, so that their code meets the tiny sizes
  // too.
  Set("WhiteBalance", "BlueSky");
  Set("Filter", "Sharpen");
  for (const char* mode :
       {"LinearInterpolation", "AdaptiveEdgeSensing", "PackedInterpolation", "LinearPacked"}) {
    Set("BayerConversionMode", mode);
    for (const char* destination :
         {"Auto", "Mono8", "RGB888Packed", "RGBx888Packed", "RGBx888Planar", "YUV422Packed"}) {
      Set("ImageDestination/PixelFormat", destination);
      for (const auto format : {ibpfMono8, ibpfMono12}) {
        for (const auto& [width, height] : kSizes) {
          SCOPED_TRACE(testing::Message() << mode << ' ' << destination << ' ' << format << ' '
                                          << width << 'x' << height);
          ProcessFenced(Mosaic(format, width, height));
          if (HasFailure()) return;
        }
      }
    }
  }
}

TEST_F(AwkwardImages, PaddedLinesGiveWhatDenseOnesGive) {
  for (const auto& [mode, monoFormat] :
       {std::pair{"Mono8_To_RGB888Packed", ibpfMono8}, {"Mono12_To_RGB121212Packed", ibpfMono12}}) {
    const Settings reinterpret = {{"FormatReinterpreter/FormatReinterpreterEnable", "On"},
                                  {"FormatReinterpreter/FormatReinterpreterMode", mode}};
    for (const auto& [width, height] : kSizes) {
      // Three mono samples make one colour pixel, so 3 * width + 2 samples leave two over at the
      // end of each line. For a width of 1 that is a line of 5 samples with one pixel and two
      // samples of padding.
      const TestImage padded = TestImage::Noise(monoFormat, 3 * width + 2, height);
      const TestImage dense = ProcessWith(reinterpret, padded);
      // This is a copy, because the settings are extended below: first the step runs on the dense
      // image alone, then on the padded one together with the reinterpretation.
      for (auto [step, settings] : Recipes()) {
        const TestImage expected = ProcessWith(settings, dense);
        settings.insert(settings.end(), reinterpret.begin(), reinterpret.end());
        EXPECT_TRUE(ProcessWith(settings, padded) == expected)
            << step << ' ' << mode << ' ' << width << 'x' << height;
      }
    }
  }
}

}  // namespace
}  // namespace qx::test
