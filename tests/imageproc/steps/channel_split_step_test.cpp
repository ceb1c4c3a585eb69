/*
 * Checks how an image is split into its channels, or a mosaic into its four sub-images, and how
 * the parts are arranged below or beside each other or picked singly. For formats whose parts are
 * equal in size, ExpectParts assembles the expected images from parts made by the test and runs
 * the modes over them. Subsampled formats are compared with written-out sample lists instead,
 * using an input whose samples are numbered in memory order. The rest covers deinterlacing, the
 * layout query, refusals and the visibility of the properties.
 */
#include "counting_image.h"
#include "filters/channels/channel_split_filter.h"
#include "fixtures/step_test.h"
#include "formatconvert/mono12_packed.h"

namespace qx::test {
namespace {

// The order counts: one of the tests unpacks this array into vertical, horizontal and single.
constexpr const char* kModes[] = {"Vertical", "Horizontal", "ExtractSingle"};

class ChannelSplit : public StepTest {
 protected:
  void SetUp() override {
    // Raw keeps the colour step from converting a mosaic before it is split.
    Set("ColorProcessing", "Raw");
    Set("ChannelSplit/ChannelSplitEnable", "On");
  }

  void SetMode(const char* mode, int index = 0) {
    // Both properties are written each time, so that no index is left over from an earlier case.
    Set("ChannelSplit/ChannelSplitMode", mode);
    Set("ChannelSplit/ChannelSplitChannelIndex", std::to_string(index));
  }

  // In the two modes that keep all parts, and for each index in ExtractSingle.
  void ExpectParts(const TestImage& input, const std::vector<TestImage>& parts, int verticalHeight,
                   std::string_view horizontalOrder, std::string_view singleOrder);
};

int SampleAt(const TestImage& mono, int x, int y) {
  const int index = y * mono.width + x;
  if (mono.format == ibpfMono12Packed_V1) return ReadMono12Packed_V1(mono.bytes.data(), index);
  if (mono.format == ibpfMono12Packed_V2) return ReadMono12Packed_V2(mono.bytes.data(), index);
  return mono.At(x, y);
}

void SetSample(TestImage& mono, int x, int y, int value) {
  const int index = y * mono.width + x;
  if (mono.format == ibpfMono12Packed_V1) {
    SetMono12PackedV1Pixel(mono.bytes.data(), index, value);
  } else if (mono.format == ibpfMono12Packed_V2) {
    SetMono12PackedV2Pixel(mono.bytes.data(), index, value);
  } else {
    mono.Set(x, y, 0, value);
  }
}

void Paste(const TestImage& part, TestImage& image, int left, int top) {
  for (int y = 0; y < part.height; ++y) {
    // Copying goes sample by sample, because a packed part need not start or end on a byte.
    for (int x = 0; x < part.width; ++x) SetSample(image, left + x, top + y, SampleAt(part, x, y));
  }
}

void ChannelSplit::ExpectParts(const TestImage& input, const std::vector<TestImage>& parts,
                               int verticalHeight, std::string_view horizontalOrder,
                               std::string_view singleOrder) {
  SCOPED_TRACE(testing::Message() << input.Info().name << " " << input.width << "x"
                                  << input.height);
  const TestImage& first = parts.front();
  const int count = static_cast<int>(parts.size());
  // The caller gives the height, as it can exceed the parts: a mosaic of 123 lines makes four
  // parts of 61, which is 244 lines in an image of 246. What is not pasted over stays black and is
  // compared too.
  TestImage vertical(first.format, first.width, verticalHeight);
  // The inner division tells how many parts lie side by side in the input: 1 for channels, 2 for a
  // mosaic. A mosaic 275 wide has parts of 137 and gives 275 * 4 / 2 = 550 columns, two more than
  // the parts fill.
  TestImage horizontal(first.format, input.width * count / (input.width / first.width),
                       first.height);
  for (int k = 0; k < count; ++k) {
    Paste(parts[k], vertical, 0, k * first.height);
    Paste(parts[horizontalOrder[k] - '0'], horizontal, k * first.width, 0);
  }
  SetMode("Vertical");
  EXPECT_TRUE(Process(input) == vertical);
  SetMode("Horizontal");
  EXPECT_TRUE(Process(input) == horizontal);
  // Index 3 is tried even with fewer parts; `singleOrder` says which part it then gives.
  for (int index = 0; index < 4; ++index) {
    SetMode("ExtractSingle", index);
    EXPECT_TRUE(Process(input) == parts[singleOrder[index] - '0']) << index;
  }
}

TEST_F(ChannelSplit, ColourImageFallsIntoItsChannels) {
  const struct {
    TImageBufferPixelFormat format;
    TImageBufferPixelFormat output;
    std::string_view positions;  // of the parts in a pixel
    // Digit k names the part that is put at place k. The planar formats have "210", so their parts
    // stand side by side in the reverse of the order in which they are stacked.
    std::string_view horizontalOrder = "012";
    // Digit k names the part delivered for index k. With RGB888Packed index 0 gives part 0, from
    // position 2 of the pixel, and index 3 repeats the last part. With RGBx888Packed index 0 gives
    // part 2, from position 0.
    std::string_view singleOrder = "0122";
  } cases[] = {{ibpfRGB888Packed, ibpfMono8, "210"},
               {ibpfBGR888Packed, ibpfMono8, "012"},
               {ibpfRGBx888Packed, ibpfMono8, "2103", "0123", "2103"},
               {ibpfRGB121212Packed, ibpfMono12, "210"},
               {ibpfRGB161616Packed, ibpfMono16, "210"},
               {ibpfYUV444Packed, ibpfMono8, "012"},
               {ibpfYUV444_UYV_10Packed, ibpfMono10, "102"},
               {ibpfRGB888Planar, ibpfMono8, "012", "210"},
               {ibpfRGBx888Planar, ibpfMono8, "012", "210"},
               {ibpfBGR101010Packed_V2, ibpfMono10, "012"}};
  for (const auto& entry : cases) {
    const TestImage input = TestImage::Noise(entry.format, 271, 123);
    std::vector<TestImage> parts;
    for (const char digit : entry.positions) {
      parts.push_back(TestImage::Mono(entry.output, 271, 123, [&](int x, int y) -> int {
        if (input.format != ibpfBGR101010Packed_V2) return input.At(x, y, digit - '0');
        // This format is read as two 16-bit halves that are joined to one word, since the middle
        // channel, in bits 10 to 19, lies across both.
        const unsigned word = input.At(x, y, 0) | static_cast<unsigned>(input.At(x, y, 1)) << 16;
        return word >> 10 * (digit - '0') & 0x3FF;
      }));
    }
    ExpectParts(input, parts, 123 * static_cast<int>(parts.size()), entry.horizontalOrder,
                entry.singleOrder);
  }
}

TEST_F(ChannelSplit, MosaicFallsIntoFourSubImagesAndPlainMonoIsCopied) {
  for (const auto format : {ibpfMono8, ibpfMono10, ibpfMono12Packed_V1, ibpfMono12Packed_V2}) {
    for (const auto& [width, height] : {std::pair(276, 122), {275, 123}, {277, 123}, {7, 2}}) {
      TestImage input = TestImage::Noise(format, width, height);
      input.bytes.back() &= 0x0F;  // in a packed image the other half may belong to no pixel
      // Without a parity the image is a single part, so each mode and index must return a copy.
      ExpectParts(input, {input}, height, "0", "0000");

      input.attributes[kAttrBayerParity] = bmpRG;
      std::vector<TestImage> parts(4, TestImage(format, width / 2, height / 2));
      // Only whole 2x2 cells are split, so an odd last line or column is left out. The parts are
      // numbered top left, top right, bottom left, bottom right.
      for (int y = 0; y < height / 2 * 2; ++y) {
        for (int x = 0; x < width / 2 * 2; ++x) {
          SetSample(parts[y % 2 * 2 + x % 2], x / 2, y / 2, SampleAt(input, x, y));
        }
      }
      ExpectParts(input, parts, 2 * height, "0123", "0123");
    }
  }
}

TEST_F(ChannelSplit, SubsampledChromaIsPackedBehindTheLuma) {
  const std::vector yuyv = {ibpfYUV422Packed, ibpfYUV422_10Packed};
  const std::vector uyvy = {ibpfYUV422_UYVYPacked, ibpfYUV422_UYVY_10Packed};
  const std::vector planar = {ibpfYUV422Planar};
  const std::vector yuv411 = {ibpfYUV411_UYYVYY_Packed};
  const auto [vertical, horizontal, single] = kModes;
  const struct {
    std::vector<TImageBufferPixelFormat> formats;
    RegionSize size;
    const char* mode;
    // Counts the samples of a pixel group in memory order: index 0 is luma for YUYV but U for
    // UYVY, where luma is index 1. It has no effect in the other two modes.
    int index;
    int outputWidth;
    // Luma comes first, then U and V one after the other, wrapped into lines of the output's width
    // and filled up with 0. YUYV of 4x2 starts with Y1 U2 Y3 V4 Y5 U6 Y7 V8, so its first chroma
    // line is 2, 6, 4, 8. An incomplete group loses chroma: in UYVY of 3x2, sample 5 is dropped.
    std::vector<int> samples;
  } cases[] = {
      // clang-format off
      {yuyv, {4, 2}, vertical, 0, 4, {1, 3, 5, 7,  9, 11, 13, 15,  2, 6, 4, 8,  10, 14, 12, 16}},
      {uyvy, {3, 2}, vertical, 0, 3, {2, 4, 6,  8, 10, 12,  1, 3, 0,  7, 9, 0}},
      {uyvy, {5, 1}, horizontal, 0, 10, {2, 4, 6, 8, 10, 1, 5, 3, 7, 0}},
      {yuyv, {4, 1}, single, 0, 4, {1, 3, 5, 7}},
      {yuyv, {5, 1}, single, 1, 2, {2, 6}},
      {uyvy, {4, 1}, single, 0, 2, {1, 5}},
      {uyvy, {4, 1}, single, 1, 4, {2, 4, 6, 8}},
      {uyvy, {4, 1}, single, 3, 2, {3, 7}},
      {planar, {2, 2}, vertical, 0, 2, {1, 2,  3, 4,  5, 7,  6, 8}},
      {planar, {3, 2}, horizontal, 0, 6, {1, 2, 3, 7, 10, 0,  4, 5, 6, 8, 11, 0}},
      {planar, {3, 2}, single, 2, 1, {10, 11}},
      {yuv411, {8, 1}, horizontal, 0, 12, {2, 3, 5, 6, 8, 9, 11, 12, 1, 7, 4, 10}},
      {yuv411, {6, 1}, horizontal, 0, 9, {2, 3, 5, 6, 0, 0, 1, 4, 0}},
      {yuv411, {4, 1}, vertical, 0, 4, {2, 3, 5, 6,  1, 4, 0, 0}},
      {yuv411, {4, 3}, vertical, 0, 4,
       {2, 3, 5, 6,  8, 9, 11, 12,  14, 15, 17, 18,  1, 7, 13, 4,  10, 16, 0, 0}},
      {yuv411, {6, 1}, single, 0, 6, {2, 3, 5, 6, 8, 9}},
      {yuv411, {5, 2}, single, 0, 5, {2, 3, 5, 6, 0,  9, 10, 12, 13, 0}},
      {yuv411, {10, 2}, single, 2, 2, {4, 10,  19, 25}},
      // clang-format on
  };
  for (const auto& [formats, size, mode, index, outputWidth, samples] : cases) {
    SetMode(mode, index);
    for (const auto format : formats) {
      const TestImage output = Process(CountingImage(format, size.width, size.height));
      EXPECT_EQ(output.width, outputWidth) << format << mode;
      EXPECT_EQ(SamplesIn(output), samples) << format << mode;
    }
  }
}

TEST_F(ChannelSplit, DeinterlacingJoinsEveryTwoLines) {
  Set("ChannelSplit/ChannelSplitDeinterlaceEnable", "On");
  const TestImage output = Process(CountingImage(ibpfBGR888Packed, 2, 1));
  EXPECT_EQ(std::pair(output.width, output.height), std::pair(4, 1));
  EXPECT_THAT(SamplesIn(output), testing::ElementsAre(1, 4, 2, 5));
}

TEST_F(ChannelSplit, LayoutQueryAgreesWithAFrameThatIsWrittenWhole) {
  for (const char* deinterlace : {"Off", "On"}) {
    Set("ChannelSplit/ChannelSplitDeinterlaceEnable", deinterlace);
    for (const char* mode : kModes) {
      SetMode(mode, 2);
      for (const PixelFormatInfo& info : kPixelFormats) {
        for (const auto& [width, height] : {std::pair(1, 2), {7, 5}}) {
          const TestImage black(info.format, width, height);
          const TestImage announced = QueryLayout(black);
          // Black input must give black output, so the comparison covers the content as well as
          // the size: bytes left from an earlier frame, such as unfilled padding behind the
          // chroma, would show.
          EXPECT_TRUE(Process(black) == announced) << info.name << mode << width << deinterlace;
        }
      }
    }
  }
}

TEST_F(ChannelSplit, GoesByTheImageItGetsWhenAnotherWasAnnounced) {
  // Planar RGB would need no output buffer.
  Driver().Camera().SetBehaviour(
      {.onExecute = [](CProcHead& request) { request.layout->Relabel(ibpfBGR888Packed, 2, 1); }});
  // The six bytes stay as they are and only their meaning changes: read as BGR they give the
  // planes 1 4, 2 5 and 3 6. Going by the planar format announced would give 1 to 6 in sequence.
  EXPECT_THAT(SamplesIn(Process(CountingImage(ibpfRGB888Planar, 2, 1))),
              testing::ElementsAre(1, 4, 2, 5, 3, 6));
}

TEST_F(ChannelSplit, MosaicWithoutAWholeCellPassesUnchanged) {
  // One column has no 2x2 cell, and its parts would have a width of 1 / 2 = 0.
  TestImage input = CountingImage(ibpfMono8, 1, 4);
  input.attributes[kAttrBayerParity] = bmpGR;
  for (const char* mode : kModes) {
    SetMode(mode);
    EXPECT_TRUE(Process(input) == input) << mode;
    EXPECT_EQ(StepResult("ChannelSplit"), "Failed");
  }
}

TEST_F(ChannelSplit, PropertiesShowOnlyWhileTheyCount) {
  const auto hidden = [&] {
    return std::vector{Find("ChannelSplit/ChannelSplitMode").IsHidden(),
                       Find("ChannelSplit/ChannelSplitChannelIndex").IsHidden(),
                       Find("ChannelSplit/ChannelSplitDeinterlaceEnable").IsHidden()};
  };
  // The index counts for ExtractSingle alone, so it is hidden at first and appears with that mode.
  // Switching the step off hides all three.
  EXPECT_EQ(hidden(), (std::vector{false, true, false}));
  SetMode("ExtractSingle");
  EXPECT_EQ(hidden(), (std::vector{false, false, false}));
  Set("ChannelSplit/ChannelSplitEnable", "Off");
  EXPECT_EQ(hidden(), (std::vector{true, true, true}));
  EXPECT_EQ(Process(TestImage(ibpfRGB888Packed, 2, 2)).format, ibpfRGB888Packed);
}

}  // namespace
}  // namespace qx::test
