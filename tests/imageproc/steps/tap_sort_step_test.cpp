/*
 * Feeds images in the order in which camera taps deliver pixels and checks that the step puts them
 * back in place. The fixture inserts the step into the chain and lets the simulated camera report
 * a geometry. TapsOf describes where each tap starts and how it moves, and Sorted replays the
 * arrival from that to build the expected image. Further tests cover a copy with a new line pitch,
 * geometries that are refused and the geometry a request shows afterwards.
 */
#include "imageproc/steps/geometry/tap_sort_step.h"

#include "counting_image.h"
#include "fixtures/step_test.h"

namespace qx::test {
namespace {

using testing::HasSubstr;

// Builds the step for the driver it is given, so it reads the geometry of that driver's camera.
std::vector<FuncObjInsertion> TapSortStep(CDriver& driver) {
  std::vector<FuncObjInsertion> steps;
  steps.push_back({std::make_unique<CTapSortFunc>(driver), ChainPosition::kFormatReinterpreter,
                   ChainPosition::kTapSort});
  return steps;
}

class TapSort : public StepTest {
 protected:
  TapSort() : StepTest({.customSteps = TapSortStep}) {}

  void SetGeometry(int x, int y) {
    Driver().Camera().SetBehaviour({.tapsXGeometry = x, .tapsYGeometry = y});
  }
  void SetOptimization(const char* optimization) {
    Set("System/ImageProcessingControl/ImageProcessingOptimization", optimization);
  }
};

// At clock c the tap delivers column start - 1 + c * step, counted from 0; a negative step runs to
// the left.
struct Tap {
  int start;  // from 1
  int step;
};

// The taps are listed in the order in which their pixels arrive within a clock, which Sorted
// relies on. For kTaps2XE and w = 8 the first tap fills columns 0 1 2 3 and the second 7 6 5 4.
// Divisions round down, so uneven widths leave columns over. A geometry that is not in the table
// throws.
std::vector<Tap> TapsOf(int geometry, int w) {
  // clang-format off
  const std::map<int, std::vector<Tap>> taps = {
      {kTaps1X,   {{1, 1}}},
      {kTaps1X2,  {{1, 2}, {2, 2}}},
      {kTaps2X,   {{1, 1}, {w / 2 + 1, 1}}},
      {kTaps2XE,  {{1, 1}, {w, -1}}},
      {kTaps2XM,  {{w / 2, -1}, {w / 2 + 1, 1}}},
      {kTaps3X,   {{1, 1}, {w / 3 + 1, 1}, {2 * w / 3 + 1, 1}}},
      {kTaps4X,   {{1, 1}, {w / 4 + 1, 1}, {w / 2 + 1, 1}, {3 * w / 4 + 1, 1}}},
      {kTaps2X2,  {{1, 2}, {2, 2}, {w / 2 + 1, 2}, {w / 2 + 2, 2}}},
      {kTaps2X2E, {{1, 2}, {2, 2}, {w - 1, -2}, {w, -2}}},
      {kTaps2X2M, {{w / 2 - 1, -2}, {w / 2, -2}, {w / 2 + 1, 2}, {w / 2 + 2, 2}}},
      {kTaps4XE,  {{1, 1}, {w / 4 + 1, 1}, {3 * w / 4, -1}, {w, -1}}},
      {kTaps8X,   {{1, 1}, {w / 8 + 1, 1}, {w / 4 + 1, 1}, {3 * w / 8 + 1, 1}, {w / 2 + 1, 1},
                   {5 * w / 8 + 1, 1}, {3 * w / 4 + 1, 1}, {7 * w / 8 + 1, 1}}},
      {kTaps4X2,  {{1, 2}, {2, 2}, {w / 4 + 1, 2}, {w / 4 + 2, 2}, {w / 2 + 1, 2}, {w / 2 + 2, 2},
                   {3 * w / 4 + 1, 2}, {3 * w / 4 + 2, 2}}},
      {kTaps4X2E, {{1, 2}, {2, 2}, {w / 4 + 1, 2}, {w / 4 + 2, 2}, {3 * w / 4 - 1, -2},
                   {3 * w / 4, -2}, {w - 1, -2}, {w, -2}}}};
  // clang-format on
  return taps.at(geometry);
}

// Follows the pixels in the order of their arrival.
TestImage Sorted(const TestImage& input, int xGeometry, int yGeometry) {
  const std::vector<Tap> taps = TapsOf(xGeometry, input.width);
  // Two lines arrive together only with one or two taps across; with four or more the vertical
  // geometry is ignored, so kTaps2X2 sorts alike for kTaps1Y and kTaps1Y2.
  const int lines = taps.size() <= 2 && yGeometry != kTaps1Y ? 2 : 1;
  const int size = input.Info().bytesPerPixel;
  // Pixels that no tap reaches keep their input value, as the copy already holds them.
  TestImage sorted = input;
  for (int group = 0; group < input.height / lines; ++group) {
    // Restarts at the first line of the group, which skips the unused rest of the group before.
    // Inside a group the pixels are read straight on, across the end of a line.
    const std::uint8_t* next = &input.bytes[group * lines * input.linePitch];
    for (int clock = 0; clock < input.width / std::ssize(taps); ++clock) {
      for (int line = 0; line < lines; ++line) {
        int y = group * lines + line;
        if (lines == 2 && yGeometry == kTaps2YE) y = line == 0 ? group : input.height - 1 - group;
        for (const Tap tap : taps) {
          const int x = tap.start - 1 + clock * tap.step;
          std::copy_n(next, size, &sorted.bytes[y * input.linePitch + x * size]);
          next += size;
        }
      }
    }
  }
  return sorted;
}

TEST_F(TapSort, EveryGeometrySortsInPlaceAndIntoACopy) {
  // Colour is paired with at most two taps and eight taps with mono8, the limits that the refusal
  // test below checks from the other side.
  const std::vector<TImageBufferPixelFormat> all = {ibpfMono8, ibpfMono12, ibpfRGB888Packed};
  const std::vector<TImageBufferPixelFormat> mono = {ibpfMono8, ibpfMono16};
  const struct {
    std::vector<int> xGeometries;
    std::vector<int> yGeometries;
    std::vector<TImageBufferPixelFormat> formats;
  } cases[] = {
      {{kTaps2X, kTaps2XE, kTaps2XM}, {kTaps1Y}, all},
      {{kTaps1X}, {kTaps1Y2, kTaps2YE}, all},
      {{kTaps1X2, kTaps2X, kTaps2XE, kTaps2XM}, {kTaps1Y2, kTaps2YE}, mono},
      {{kTaps3X, kTaps4X, kTaps2X2, kTaps2X2E, kTaps2X2M, kTaps4XE}, {kTaps1Y, kTaps1Y2}, mono},
      {{kTaps8X, kTaps4X2, kTaps4X2E}, {kTaps1Y}, {ibpfMono8}}};

  const auto check = [&](TestImage input, int x, int y) {
    input.attributes[kAttrOffsetY] = 5;
    SetGeometry(x, y);
    // Both settings must give the same pixels, whichever way the step handles its buffers.
    for (const char* optimization : {"MaximizeSpeed", "MinimizeMemoryUsage"}) {
      SetOptimization(optimization);
      EXPECT_TRUE(Process(input) == Sorted(input, x, y))
          << x << "_" << y << " " << input.Info().name << " " << input.width << optimization;
    }
  };
  for (const auto& [xGeometries, yGeometries, formats] : cases) {
    for (const auto format : formats) {
      // The second leaves columns and a line that no tap reaches, and runs in parallel.
      for (const TestImage& input :
           {TestImage::Noise(format, 48, 4), TestImage::Noise(format, 311, 111),
            TestImage::Noise(format, 1, 1)}) {
        for (const int x : xGeometries) {
          for (const int y : yGeometries) check(input, x, y);
        }
      }
    }
  }
}

// 14 mono bytes make 4 RGB pixels, and bytes 13 and 14 of the line are dropped, so the second line
// starts at 15. With w = 4 the taps start at columns 1 and 2 and move outwards: 1 2 3 goes to
// column 1, 4 5 6 to column 2, 7 8 9 to column 0 and 10 11 12 to column 3.
TEST_F(TapSort, CopyOfAReinterpretedImageHasItsOwnPitch) {
  SetOptimization("MaximizeSpeed");
  Set("FormatReinterpreter/FormatReinterpreterEnable", "On");
  SetGeometry(kTaps2XM, kTaps1Y);
  const TestImage input = CountingImage(ibpfMono8, 14, 2);

  const TestImage output = Process(input);
  EXPECT_THAT(SamplesIn(output),
              testing::ElementsAre(7, 8, 9, 1, 2, 3, 4, 5, 6, 10, 11, 12,  //
                                   21, 22, 23, 15, 16, 17, 18, 19, 20, 24, 25, 26));
  const TestImage announced = QueryLayout(input);
  EXPECT_EQ(announced.linePitch, output.linePitch);
  EXPECT_EQ(announced.bytes.size(), output.bytes.size());
}

// A refusal shows either as "NotActive" or as "Failed", and in both cases the pixels must be
// untouched. An empty message matches any log text, so those rows check no wording.
TEST_F(TapSort, ImagePassesUnchangedWhereNothingCanBeSorted) {
  const struct {
    int x;
    int y;
    TImageBufferPixelFormat format;
    const char* result;
    const char* message;
  } cases[] = {
      {kTaps1X, kTaps1Y, ibpfMono8, "NotActive", ""},
      {kTaps1X8, kTaps1Y, ibpfMono8, "NotActive", ""},
      {kTaps1X3, kTaps1Y2, ibpfMono8, "NotActive", "Prepare: Invalid tap geometry: 5_1."},
      {17, kTaps2YE, ibpfMono8, "Failed", "No sorting needed"},
      {kTaps4X2, kTaps1Y, ibpfMono10, "Failed", "8 tap sorting modes are only valid for mono8"},
      {kTaps2X2, kTaps1Y, ibpfRGB888Packed, "Failed",
       "Unsupported number of taps(4) specified for pixel format ibpfRGB888Packed."}};
  for (const auto& [x, y, format, result, message] : cases) {
    SetGeometry(x, y);
    const TestImage input = TestImage::Noise(format, 16, 4);
    EXPECT_TRUE(Process(input) == input) << x;
    EXPECT_EQ(StepResult("TapSort"), result) << x;
    EXPECT_THAT(Driver().LogText(), HasSubstr(message));
  }
}

// Once sorted, the image is in plain order, so its request must say kTaps1X and kTaps1Y; keeping
// the old geometry would invite a second sorting. With the step off the data is still unsorted and
// the camera's geometry has to stay.
TEST_F(TapSort, OnlyASortedRequestLosesItsGeometry) {
  SetGeometry(kTaps2XE, kTaps2YE);
  for (const bool enabled : {true, false}) {
    Set("TapSort/TapSortEnable", enabled ? "On" : "Off");
    const int request = Driver().Capture();
    const FormatNegotiation& negotiation = Driver().Camera().Request(request).negotiation;
    EXPECT_EQ(negotiation.tapsXGeometry, enabled ? kTaps1X : kTaps2XE);
    EXPECT_EQ(negotiation.tapsYGeometry, enabled ? kTaps1Y : kTaps2YE);
    EXPECT_EQ(Driver().StepResultOf(request, "TapSort"), enabled ? "Applied" : "NotActive");
  }
}

}  // namespace
}  // namespace qx::test
