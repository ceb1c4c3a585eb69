/*
 * Mirrors small and noisy images through the processing chain and compares them with a reference
 * or with hand-worked samples. Packed and planar layouts go against Mirrored, which moves each
 * sample by the mode of its channel; layouts with shared chroma go against tables of counted
 * samples. The other tests cover the colour filter parity, the precedence between an old setting
 * and its successor, and which settings are visible. Settings persist within a test, so the order
 * of the calls decides what a later image meets.
 */
#include "counting_image.h"
#include "filters/channels/mirror_kernels.h"
#include "fixtures/step_test.h"

namespace qx::test {
namespace {

using testing::ElementsAre;

constexpr MirrorMode kOff = kMirrorOff;
constexpr MirrorMode kTopDown = kMirrorTopDown;
constexpr MirrorMode kLeftRight = kMirrorLeftRight;
constexpr MirrorMode kBoth = kMirrorBoth;

class Mirror : public StepTest {
 protected:
  // Selects the channel based mode as well, so a test that calls this leaves global mirroring
  // behind. The modes go in by channel index, not by the position of a sample in memory.
  void SetModes(const MirrorModes& modes) {
    Set("Mirror/MirrorOperationMode", "ChannelBased");
    for (int channel = 0; channel < 3; ++channel) {
      Find("Mirror/MirrorChannels").Child(channel).Child(0).WriteInt(modes[channel]);
    }
  }
};

// `channels` names the channel of each sample of a pixel; one marked 'x' stays where it is.
TestImage Mirrored(const TestImage& input, std::string_view channels, const MirrorModes& modes) {
  // Starting from a copy keeps the attributes and the samples that are not moved. Reading from the
  // untouched input means that no write can spoil a later read.
  TestImage mirrored = input;
  for (int i = 0; i < std::ssize(channels); ++i) {
    // In "210x" sample 0 takes modes[2], sample 2 takes modes[0] and sample 3 stays. A digit must
    // be 0 to 2.
    const MirrorMode mode = channels[i] == 'x' ? kOff : modes[channels[i] - '0'];
    for (int y = 0; y < input.height; ++y) {
      for (int x = 0; x < input.width; ++x) {
        // The modes are bit flags, so kBoth passes both tests. In an image 6 wide, column 1 lands
        // in column 4.
        mirrored.Set(mode & kLeftRight ? input.width - 1 - x : x,
                     mode & kTopDown ? input.height - 1 - y : y, i, input.At(x, y, i));
      }
    }
  }
  return mirrored;
}

TEST_F(Mirror, EveryChannelFollowsItsMode) {
  const std::pair<TImageBufferPixelFormat, const char*> layouts[] = {
      {ibpfMono8, "0"},
      {ibpfMono14, "0"},
      {ibpfRGB888Packed, "210"},
      {ibpfBGR888Packed, "012"},
      {ibpfRGBx888Packed, "210x"},
      {ibpfRGB121212Packed, "210"},
      {ibpfYUV444Packed, "012"},
      {ibpfYUV444_10Packed, "012"},
      {ibpfYUV444_UYVPacked, "102"},
      {ibpfYUV444_UYV_10Packed, "102"},
      {ibpfRGB888Planar, "012"},
      {ibpfRGBx888Planar, "012x"}};
  // The last two sets give each channel another mode, which shows up a layout string with its
  // channels in the wrong order.
  const MirrorModes modeSets[] = {{kTopDown, kTopDown, kTopDown},
                                  {kLeftRight, kLeftRight, kLeftRight},
                                  {kBoth, kBoth, kBoth},
                                  {kLeftRight, kTopDown, kOff},
                                  {kOff, kBoth, kLeftRight}};
  for (const auto& [format, channels] : layouts) {
    // Odd sizes have a middle line or column that stays put. A single pixel has nothing to move,
    // yet the step still has to report "Applied".
    for (const auto& [width, height] : {std::pair(271, 123), {6, 4}, {1, 3}, {3, 1}, {1, 1}}) {
      const TestImage input = TestImage::Noise(format, width, height);
      for (const MirrorModes& modes : modeSets) {
        SetModes(modes);
        EXPECT_TRUE(Process(input) == Mirrored(input, channels, modes))
            << input.Info().name << " " << width << " " << testing::PrintToString(modes);
        EXPECT_EQ(StepResult("Mirror"), "Applied");
      }
    }
  }
}

// Samples are numbered from 1 in memory order. For YUYV, 4 wide, 1 2 3 4 5 6 7 8 becomes 7 6 5 8 3
// 2 1 4: luma runs 7 5 3 1, while the U samples 2 and 6 and the V samples 4 and 8 swap among
// themselves. Pixels beyond the last full group can stay: at width 5 the fifth pixel keeps 9 10,
// and at width 3 a left-right flip moves nothing.
TEST_F(Mirror, SubsampledChromaStaysWithItsPixels) {
  const std::vector yuyv = {ibpfYUV422Packed, ibpfYUV422_10Packed};
  const std::vector uyvy = {ibpfYUV422_UYVYPacked, ibpfYUV422_UYVY_10Packed};
  const std::vector planar = {ibpfYUV422Planar};
  const std::vector yuv411 = {ibpfYUV411_UYYVYY_Packed};
  const auto all = [](MirrorMode mode) { return MirrorModes{mode, mode, mode}; };
  const struct {
    std::vector<TImageBufferPixelFormat> formats;
    int width;
    int height;
    MirrorModes modes;
    std::vector<int> samples;
  } cases[] = {
      // clang-format off
      {yuyv, 4, 1, all(kLeftRight), {7, 6, 5, 8, 3, 2, 1, 4}},
      {uyvy, 4, 2, all(kBoth), {13, 16, 15, 14, 9, 12, 11, 10,   5, 8, 7, 6, 1, 4, 3, 2}},
      {yuyv, 3, 1, all(kLeftRight), {1, 2, 3, 4, 5, 6}},
      {yuyv, 5, 1, all(kLeftRight), {7, 6, 5, 8, 3, 2, 1, 4, 9, 10}},
      {uyvy, 3, 2, all(kTopDown), {7, 8, 9, 10, 11, 12,   1, 2, 3, 4, 5, 6}},
      {yuyv, 1, 2, all(kTopDown), {3, 4,   1, 2}},
      {yuyv, 4, 2, {kLeftRight, kOff, kTopDown},
       {7, 2, 5, 12, 3, 6, 1, 16,   15, 10, 13, 4, 11, 14, 9, 8}},
      {uyvy, 4, 1, {kOff, kLeftRight, kOff}, {5, 2, 3, 4, 1, 6, 7, 8}},
      {uyvy, 3, 2, {kOff, kTopDown, kOff}, {7, 2, 3, 4, 11, 6,   1, 8, 9, 10, 5, 12}},
      {planar, 5, 2, {kTopDown, kLeftRight, kBoth},
       {6, 7, 8, 9, 10, 1, 2, 3, 4, 5,   12, 11, 14, 13, 15,   19, 18, 17, 16, 20}},
      {planar, 1, 2, all(kBoth), {2, 1, 3, 4}},
      {yuv411, 8, 1, all(kLeftRight), {7, 12, 11, 10, 9, 8, 1, 6, 5, 4, 3, 2}},
      {yuv411, 5, 2, all(kBoth), {8, 13, 12, 11, 10, 9, 14,   1, 6, 5, 4, 3, 2, 7,   15}},
      {yuv411, 4, 1, {kLeftRight, kOff, kOff}, {1, 2, 3, 4, 5, 6}},
      {yuv411, 1, 1, all(kBoth), {1, 2}},
      // clang-format on
  };
  for (const auto& [formats, width, height, modes, samples] : cases) {
    SetModes(modes);
    for (const auto format : formats) {
      TestImage input = CountingImage(format, width, height);
      // A nonzero offset makes the comparison of attributes below mean something: mirroring must
      // not alter it.
      input.attributes[kAttrOffsetX] = 4;
      const TestImage output = Process(input);
      EXPECT_EQ(SamplesIn(output), samples) << input.Info().name << " " << width;
      EXPECT_EQ(output.attributes, input.attributes);
      EXPECT_EQ(StepResult("Mirror"), "Applied");
    }
  }
}

// Parity names the colours at the top left. Flipping an even length brings the other colour there,
// an odd length the same one. So kBoth on 4 x 3 turns RG into GR, since just the width counts, and
// on 3 x 4 it turns GB into RG. The value 7 survives a flip of odd width, but becomes bmpUndefined
// once the parity would have to change.
TEST_F(Mirror, ParityFollowsFlipsOfEvenLengths) {
  Set("ColorProcessing", "Raw");
  const struct {
    MirrorMode mode;
    int width;
    int height;
    int before;
    int after;
  } cases[] = {{kTopDown, 4, 4, bmpGR, bmpBG},     {kLeftRight, 4, 4, bmpBG, bmpGB},
               {kBoth, 4, 4, bmpRG, bmpBG},        {kBoth, 4, 3, bmpRG, bmpGR},
               {kBoth, 3, 4, bmpGB, bmpRG},        {kLeftRight, 3, 4, 7, 7},
               {kLeftRight, 4, 4, 7, bmpUndefined}};
  for (const auto& [mode, width, height, before, after] : cases) {
    Find("Mirror/MirrorModeGlobal").WriteInt(mode);
    TestImage input(ibpfMono8, width, height);
    input.attributes[kAttrBayerParity] = before;
    EXPECT_EQ(Process(input).attributes[kAttrBayerParity], after) << mode << " " << before;
  }
}

// The image is 1 2 over 3 4, so 3 4 1 2 means top-down and 2 1 4 3 left-right.
TEST_F(Mirror, DeprecatedModeHoldsUntilANewOneIsChosen) {
  const auto result = [&] { return SamplesIn(Process(CountingImage(ibpfMono8, 2, 2))); };
  EXPECT_TRUE(Find("MirrorMode").IsHidden());
  Set("MirrorMode", "TopDown");
  EXPECT_THAT(result(), ElementsAre(3, 4, 1, 2));
  Set("Mirror/MirrorModeGlobal", "LeftRight");
  EXPECT_THAT(result(), ElementsAre(2, 1, 4, 3));
  // Off counts as a choice too: the old top-down value must not come back here.
  Set("Mirror/MirrorModeGlobal", "Off");
  EXPECT_THAT(result(), ElementsAre(1, 2, 3, 4));
  EXPECT_EQ(StepResult("Mirror"), "NotActive");
  // The channel modes had no choice made for them before, and writing Off does not displace the
  // old setting, so its top-down result returns.
  SetModes({kOff, kOff, kOff});
  EXPECT_THAT(result(), ElementsAre(3, 4, 1, 2));
}

// Both directions of the switch are tried, because visibility has to follow each change. The mode
// inside a channel is asked for separately from the list that holds it.
TEST_F(Mirror, OperationModeShowsItsOwnProperties) {
  for (const bool global : {false, true}) {
    Set("Mirror/MirrorOperationMode", global ? "Global" : "ChannelBased");
    EXPECT_EQ(Find("Mirror/MirrorModeGlobal").IsHidden(), !global);
    EXPECT_EQ(Find("Mirror/MirrorChannels").IsHidden(), global);
    EXPECT_EQ(Find("Mirror/MirrorChannels/Channel-2/MirrorMode").IsHidden(), global);
  }
}

}  // namespace
}  // namespace qx::test
