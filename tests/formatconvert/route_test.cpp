/*
 * Checks which format pairs convert in place and which bytes a route leaves in its destination.
 * The fixture wraps the input and a pre-filled output as images, looks up the route, and passes
 * itself to the runner as the source of intermediate buffers. Runner and buffers last for a whole
 * test, so a second conversion there meets whatever the first left behind.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <vector>

#include "fixtures/test_image.h"
#include "formatconvert/format_families.h"
#include "formatconvert/route_runner.h"
#include "formatconvert/route_table.h"

namespace qx::test {
namespace {

using namespace formats;
using Bytes = std::vector<std::uint8_t>;
using testing::ElementsAreArray;

// Fills a destination before the conversion, so that a byte nobody wrote differs from one written
// as zero.
constexpr std::uint8_t kStale = 0xEE;

TEST(RouteTable, ExactlyThesePairsConvertInPlace) {
  const PixelFormatSet amongThemselves[] = {
      kYUV422, kDeepYUV422, kYUV444, {ibpfRGB888Packed, ibpfBGR888Packed}, kDeepMono, kDeepRGB};
  for (const auto from : kConvertibleFormats) {
    for (const auto to : kConvertibleFormats) {
      // The two single pairs hold in one direction only: the target's planes already lie at the
      // start of the source, so the remaining planes are simply dropped.
      const bool expected = from == to || (from == ibpfYUV422Planar && to == ibpfMono8) ||
                            (from == ibpfRGBx888Planar && to == ibpfRGB888Planar) ||
                            std::ranges::any_of(amongThemselves, [&](PixelFormatSet set) {
                              return set.Contains(from) && set.Contains(to);
                            });
      EXPECT_EQ(FindRoute(from, to).value().IsInPlace(), expected) << from << " to " << to;
    }
  }
}

class RouteRunnerTest : public testing::Test, TemporaryImages {
 protected:
  // The destination's lines are `padding` bytes longer than they need be, and start out stale.
  Bytes Convert(TestImage input, TImageBufferPixelFormat to, int padding = 0) {
    const std::int64_t pixels = input.width * input.height;
    Bytes output(DataSize(*FindPixelFormat(to), pixels) + padding * input.height, kStale);
    Image destination = Image::In(output.data(), to, input.width, input.height);
    // Only the first plane's pitch grows, so a padding other than 0 suits single-plane
    // destinations.
    destination.pitches[0] += padding;
    runner_.Run(FindRoute(input.format, to).value(),
                Image::In(input.bytes.data(), input.format, input.width, input.height), destination,
                *this);
    return output;
  }

  static TestImage ImageOf(TImageBufferPixelFormat format, int width, int height, Bytes bytes) {
    TestImage image(format, width, height);
    image.bytes = std::move(bytes);
    return image;
  }

 private:
  std::uint8_t* Install(int index, TImageBufferPixelFormat format, int width, int height) override {
    // Replaces the buffer of this index, so a pointer returned earlier for the same index is no
    // longer valid.
    temporaries_[index] = TestImage(format, width, height).bytes;
    return temporaries_[index].data();
  }

  RouteRunner runner_;
  std::array<Bytes, kCount> temporaries_;
};

// The comparison with the reference model sees only samples. These cases also pin down the bytes
// around them, and anchor the model's idea of each format.
TEST_F(RouteRunnerTest, WritesExactlyTheseBytes) {
  constexpr std::uint8_t _ = kStale;
  // Three little-endian words: 0x0ABC, 0x0123 and 0x0456. An odd pixel count leaves half a byte
  // over in the packed forms, and that half must keep its old bits.
  const Bytes mono12 = {0xBC, 0x0A, 0x23, 0x01, 0x56, 0x04};
  const Bytes word = {0x2C, 0x21, 0x43, 0xC6};  // red 300, green 200, blue 100, both top bits set
  // Some rows show a rule by their numbers. 8 bits become 10 by a shift, so 0xFF gives 0x3FC and
  // not 0x3FF. Halving the chroma averages two neighbours and truncates: U of 10 and 13 gives 11,
  // while the odd last pixel keeps its own 7.
  const struct {
    TImageBufferPixelFormat from, to;
    int width;
    Bytes input, expected;
  } cases[] = {
      {ibpfMono12, ibpfMono8, 3, mono12, {0xAB, 0x12, 0x45}},
      {ibpfMono12, ibpfMono8, 1, {0x00, 0x90}, {0xFF}},  // beyond its depth: saturated
      {ibpfMono12, ibpfMono12Packed_V1, 3, mono12, {0xBC, 0x3A, 0x12, 0x56, (_ & 0xF0) | 0x4}},
      {ibpfMono12, ibpfMono12Packed_V2, 3, mono12, {0xAB, 0x3C, 0x12, 0x45, (_ & 0xF0) | 0x6}},
      {ibpfMono8, ibpfRGBx888Packed, 1, {0x37}, {0x37, 0x37, 0x37, 0x37}},
      {ibpfMono8, ibpfRGBx888Planar, 1, {0x37}, {0x37, 0x37, 0x37, _}},
      {ibpfMono8, ibpfBGR101010Packed_V2, 1, {0xFF}, {0xFC, 0xF3, 0xCF, 0x3F}},
      {ibpfMono8, ibpfYUV411_UYYVYY_Packed, 5, {1, 2, 3, 4, 5}, {128, 1, 2, 128, 3, 4, 128, _}},
      {ibpfRGB888Packed, ibpfRGBx888Packed, 1, {10, 20, 30}, {10, 20, 30, _}},
      {ibpfRGB888Packed, ibpfRGB888Planar, 1, {10, 20, 30}, {30, 20, 10}},
      {ibpfRGBx888Packed, ibpfRGBx888Planar, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 7, 2, 6, 1, 5, 4, 8}},
      {ibpfRGBx888Planar, ibpfRGBx888Packed, 2, {3, 7, 2, 6, 1, 5, 4, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {ibpfBGR888Packed, ibpfBGR101010Packed_V2, 1, {0xFF, 0, 0x80}, {0xFC, 0x03, 0x00, 0x20}},
      {ibpfBGR101010Packed_V2, ibpfRGB101010Packed, 1, word, {100, 0, 200, 0, 44, 1}},
      {ibpfBGR101010Packed_V2, ibpfRGB888Packed, 1, word, {25, 50, 75}},
      {ibpfYUV444Packed,
       ibpfYUV422Packed,
       3,
       {1, 10, 20, 2, 13, 23, 3, 7, 9},
       {1, 11, 2, 21, 3, 7}},
      {ibpfYUV444Packed, ibpfRGBx888Packed, 1, {100, 129, 129}, {102, 99, 101, _}},
      {ibpfYUV422Packed, ibpfYUV422Planar, 3, {1, 10, 2, 20, 3, 30}, {1, 2, 3, 10, 20, _}},
  };
  for (const auto& [from, to, width, input, expected] : cases) {
    EXPECT_EQ(Convert(ImageOf(from, width, 1, input), to), expected) << from << " to " << to;
  }
}

TEST_F(RouteRunnerTest, AnIncompleteGroupStaysInsideItsLine) {
  constexpr std::uint8_t _ = kStale;
  const TestImage input =
      ImageOf(ibpfYUV422Packed, 3, 2, {1, 10, 2, 20, 3, 30, 4, 40, 5, 50, 6, 60});
  // Three pixels take 4.5 bytes, and only the 4 whole ones are written: U, Y, Y, V. The third Y
  // would fall into the padding and is left out. With a pitch of 4 + 1, the second line starts at
  // byte 5.
  EXPECT_THAT(Convert(input, ibpfYUV411_UYYVYY_Packed, 1),
              ElementsAreArray<std::uint8_t>({10, 1, 2, 20, _, 40, 4, 5, 50, _, _}));
}

TEST_F(RouteRunnerTest, GreyNeverGetsTheColoursOfAnEarlierImage) {
  Convert(TestImage::Noise(ibpfYUV422Packed, 720, 576), ibpfMono8);
  for (const int size : {100, 400}) {
    TestImage grey(ibpfMono8, size, size);
    std::ranges::fill(grey.bytes, 0x80);
    // Grey 0x80 with neutral chroma 0x80 makes both bytes of each pixel equal, so one count covers
    // luma and chroma. Any chroma left from the larger noise image would lower it.
    EXPECT_EQ(std::ranges::count(Convert(grey, ibpfYUV422Packed), 0x80), 2 * size * size);
  }
}

}  // namespace
}  // namespace qx::test
