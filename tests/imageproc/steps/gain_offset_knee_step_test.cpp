/*
 * Tests the step that adds a master offset, multiplies by a gain per channel, limits the product
 * and adds an offset per channel. Toned() is the reference for one sample; the tests work out
 * which channel a sample belongs to and compare whole noise images with it. Packed, planar,
 * subsampled and mosaic layouts differ just in that assignment. The last tests check chosen
 * numbers by hand and the switch that idles the step.
 */
#include <algorithm>
#include <cmath>

#include "fixtures/step_test.h"

namespace qx::test {
namespace {

constexpr double kMaster_pc = -3;
// The gains and offsets differ from channel to channel, so that a sample treated as the wrong
// channel shows up in the comparison.
constexpr double kGains[] = {2.0, 0.5, 1.3125, 3.0};
constexpr double kOffsets_pc[] = {-5, 20, 7, -40};

class GainOffsetKnee : public StepTest {
 protected:
  void SetUp() override { Set("GainOffsetKnee/GainOffsetKneeEnable", "On"); }

  void SetMaster(double percent) {
    Find("GainOffsetKnee/GainOffsetKneeMasterOffset_pc").WriteDouble(percent);
  }
  CComponentRef Channel(int channel, const std::string& name) {
    return Find("GainOffsetKnee/GainOffsetKneeChannels/Channel-" + std::to_string(channel) + "/" +
                name);
  }
  void SetAllChannels() {
    SetMaster(kMaster_pc);
    for (int channel = 0; channel < 4; ++channel) {
      Channel(channel, "Gain").WriteDouble(kGains[channel]);
      Channel(channel, "Offset_pc").WriteDouble(kOffsets_pc[channel]);
    }
  }
};

// For 100 in channel 0 at 8 bits: the master offset of -7.65 is cut to -7 and gives 93, the gain
// 186, and the channel offset of -12.75, cut to -12, gives 174.
int Toned(int sample, int channel, int bitDepth, bool truncated = false) {
  const int maximum = (1 << bitDepth) - 1;
  const auto offset = [=](int value, double percent) {
    // The cast cuts the offset towards zero, for negative percentages too, and the result is held
    // within the range at once.
    return std::clamp(value + static_cast<int>(maximum / 100.0 * percent), 0, maximum);
  };
  const double product = offset(sample, kMaster_pc) * kGains[channel];
  // nearbyint() takes a tie to the even neighbour in the default rounding mode, so 2.5 becomes 2
  // and 3.5 becomes 4. Truncation makes 3 of the latter.
  const int gained = static_cast<int>(truncated ? product : std::nearbyint(product));
  // The product is limited before the offset is added. 200 in channel 0 gives 193 * 2 = 386,
  // limited to 255, and ends at 243; without the limit, 374 would end at 255.
  return offset(std::min(gained, maximum), kOffsets_pc[channel]);
}

TEST_F(GainOffsetKnee, EverySampleTakesTheValuesOfItsChannel) {
  constexpr int kUntouched = -1;
  const struct {
    std::vector<TImageBufferPixelFormat> formats;
    std::vector<int> channels;  // repeated along a line, or one per plane
  } cases[] = {
      {{ibpfMono8, ibpfMono10, ibpfMono12, ibpfMono14, ibpfMono16}, {0}},
      {{ibpfRGB888Packed, ibpfRGB101010Packed, ibpfRGB121212Packed, ibpfRGB141414Packed,
        ibpfRGB161616Packed},
       {2, 1, 0}},
      {{ibpfRGBx888Packed}, {2, 1, 0, kUntouched}},
      {{ibpfBGR888Packed, ibpfYUV444Packed, ibpfYUV444_10Packed, ibpfRGB888Planar}, {0, 1, 2}},
      {{ibpfRGBx888Planar}, {0, 1, 2, kUntouched}},
      {{ibpfYUV444_UYVPacked, ibpfYUV444_UYV_10Packed}, {1, 0, 2}},
      {{ibpfYUV422Packed, ibpfYUV422_10Packed}, {0, 1, 0, 2}},
      {{ibpfYUV422_UYVYPacked, ibpfYUV422_UYVY_10Packed}, {1, 0, 2, 0}},
  };
  SetAllChannels();
  for (const auto& [formats, channels] : cases) {
    for (const auto format : formats) {
      // The odd width leaves half a pair at the end of each YUV422 line.
      const TestImage input = TestImage::Noise(format, 259, 131);
      const int samples = input.SamplesPerPixel();
      TestImage expected = input;
      for (int y = 0; y < input.height; ++y) {
        for (int i = 0; i < input.width * samples; ++i) {
          const int x = i / samples;
          // `i` counts samples along the line, so a pattern may span two pixels: in YUV422Packed
          // the second sample of pixel 1 is i = 3 and takes channel 2. For planar formats i %
          // samples is the plane.
          const int channel = channels[i % channels.size()];
          if (channel == kUntouched) continue;
          // Two samples per pixel means that the pixels share their chroma in pairs. The last
          // pixel of an odd line has no partner, and its products are expected truncated instead
          // of rounded.
          const bool halfPair = samples == 2 && x == input.width - 1;
          expected.Set(
              x, y, i % samples,
              Toned(input.At(x, y, i % samples), channel, input.Info().bitDepth, halfPair));
        }
      }
      EXPECT_TRUE(Process(input) == expected) << input.Info().name;
    }
  }
}

TEST_F(GainOffsetKnee, SubsampledPlanesKeepToTheirOwnBytes) {
  SetAllChannels();
  const TestImage input = TestImage::Noise(ibpfYUV422Planar, 10, 4);
  TestImage expected = input;
  // The planes hold 40, 20 and 20 bytes. Byte 40 gives 40 / 20 - 1 = 1 and byte 60 gives 2, the
  // channels of the two chroma planes.
  for (int i = 0; i < 80; ++i)
    expected.bytes[i] = Toned(input.bytes[i], i < 40 ? 0 : i / 20 - 1, 8);
  EXPECT_EQ(Process(input).bytes, expected.bytes);

  Process(TestImage(ibpfYUV422Planar, 1, 4));  // its chroma planes are empty
  EXPECT_EQ(StepResult("GainOffsetKnee"), "Applied");
}

TEST_F(GainOffsetKnee, MosaicTakesAChannelPerPositionOfItsCell) {
  SetAllChannels();
  // Keeps the mosaic as it is, so that the output can be compared position by position.
  Set("ColorProcessing", "Raw");
  for (const auto format : {ibpfMono8, ibpfMono12}) {
    TestImage input = TestImage::Noise(format, 260, 131);
    input.attributes[kAttrBayerParity] = bmpGB;
    const TestImage expected = TestImage::Mono(format, 260, 131, [&](int x, int y) {
      constexpr int kCell[2][2] = {{3, 2}, {0, 1}};
      return Toned(input.At(x, y), kCell[y % 2][x % 2], input.Info().bitDepth);
    });
    // Just the bytes are compared, as `expected` has no parity attribute.
    EXPECT_TRUE(Process(input).bytes == expected.bytes) << input.Info().name;
  }
}

TEST_F(GainOffsetKnee, OffsetsArePercentOfTheRangeAndResultsEndAtTheKnee) {
  // In the first case 10 % of 255 is cut to 25, and (50 + 25) * 2 = 150. 100 % of 255 ends at 254,
  // because 2.55 has no exact double and the product falls just short of 255. The last three rows
  // expect a gain of 1.03 to leave 900 alone yet limit 5000 to 4095, while a gain of 1 without
  // offset lets even 5000 pass.
  const struct {
    TImageBufferPixelFormat format;
    double master_pc, gain;
    int input, output;
  } cases[] = {
      {ibpfMono8, 10, 2, 50, 150},     {ibpfMono12, 10, 2, 100, 1018},
      {ibpfMono12, 10, 2, 3000, 4095}, {ibpfMono8, 100, 1, 0, 254},
      {ibpfMono12, 0, 1.03, 900, 900}, {ibpfMono12, 0, 1.03, 5000, 4095},
      {ibpfMono12, 0, 1, 5000, 5000},
  };
  for (const auto& c : cases) {
    // Settings last from one case to the next, so both values are written each time.
    SetMaster(c.master_pc);
    Channel(0, "Gain").WriteDouble(c.gain);
    const auto flat = [&](int value) {
      return TestImage::Mono(c.format, 320, 240, [=](int, int) { return value; });
    };
    EXPECT_TRUE(Process(flat(c.input)) == flat(c.output)) << c.input << " to " << c.output;
  }
}

TEST_F(GainOffsetKnee, SwitchingOffHidesAllElseAndIdlesTheStep) {
  SetAllChannels();
  for (const bool hidden : {false, true}) {
    Set("GainOffsetKnee/GainOffsetKneeEnable", hidden ? "Off" : "On");
    EXPECT_FALSE(Find("GainOffsetKnee/GainOffsetKneeEnable").IsHidden());
    EXPECT_EQ(Find("GainOffsetKnee/GainOffsetKneeMasterOffset_pc").IsHidden(), hidden);
    EXPECT_EQ(Find("GainOffsetKnee/GainOffsetKneeChannels").IsHidden(), hidden);
    EXPECT_EQ(Channel(3, "Offset_pc").IsHidden(), hidden);
  }
  // The values set above are not neutral, so an unchanged image shows that the step did not run.
  const TestImage input = TestImage::Noise(ibpfMono8, 8, 8);
  EXPECT_TRUE(Process(input) == input);
}

}  // namespace
}  // namespace qx::test
