// Images for the tests of the demosaicing engine, and each pixel's colours worked out the slow way.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "bayer/bayer_mosaic_conversion.h"
#include "support/simd_targets.h"

namespace qx::test {

enum Colour { kRed, kGreen, kBlue };
using Colours = std::array<std::int64_t, 3>;  // by Colour

// An image whose lines are padded, all but the last, so that a sanitizer sees a read past the end.
class Canvas : public TIMAGE {
 public:
  static constexpr std::uint8_t kUntouched = 0xA5;

  Canvas(int width, int height, int bits, int samplesPerPixel = 1) : sampleSize_(bits > 8 ? 2 : 1) {
    this->width = width;
    this->height = height;
    channelCount = samplesPerPixel >= 3 ? 3 : 1;
    bitsPerPixel = bits * channelCount;
    bytesPerPixel = samplesPerPixel * sampleSize_;
    const int padding = 3 * sampleSize_;
    pitch = width * bytesPerPixel + padding;
    bytes_.assign(pitch * height - padding, kUntouched);
    data = bytes_.data();
  }
  Canvas(Canvas&&) = default;

  int Get(int x, int y, int sample = 0) const {
    return sampleSize_ == 1 ? *Pixel(x, y, sample)
                            : *reinterpret_cast<const std::uint16_t*>(Pixel(x, y, sample));
  }

  void Set(int x, int y, int sample, std::int64_t value) {
    std::memcpy(Pixel(x, y, sample), &value, sampleSize_);
  }

  void SetPixel(int x, int y, const Colours& colours) {
    for (int colour : {kRed, kGreen, kBlue}) Set(x, y, kBlue - colour, colours[colour]);
  }

  // In memory order.
  std::vector<int> PixelAt(int x, int y) const { return {Get(x, y), Get(x, y, 1), Get(x, y, 2)}; }

  // Compares the padding too.
  testing::AssertionResult Equals(const Canvas& expected) const {
    const auto [ours, theirs] = std::ranges::mismatch(bytes_, expected.bytes_);
    if (ours == bytes_.end()) return testing::AssertionSuccess();
    const auto offset = ours - bytes_.begin();
    return testing::AssertionFailure() << "byte " << offset % pitch % bytesPerPixel << " of pixel "
                                       << offset % pitch / bytesPerPixel << ", " << offset / pitch
                                       << " is " << int{*ours} << ", not " << int{*theirs};
  }

 private:
  std::uint8_t* Pixel(int x, int y, int sample) const {
    return data + y * pitch + x * bytesPerPixel + sample * sampleSize_;
  }

  int sampleSize_;
  std::vector<std::uint8_t> bytes_;
};

template <typename Body>
void ForEachPixel(int width, int height, const Body& body) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) body(x, y);
  }
}

// A mean, not yet divided.
struct Fraction {
  std::int64_t sum = 0;
  int count = 0;

  std::int64_t Floor() const { return sum / count; }
};

class TestMosaic : public Canvas {
 public:
  TestMosaic(int width, int height, int bits, int parity)
      : Canvas(width, height, bits), parity(parity), maximum((1 << bits) - 1) {}

  // Noise, with many extreme and many tiny samples: they provoke clipping and ties.
  static TestMosaic Random(int width, int height, int bits, int parity) {
    TestMosaic mosaic(width, height, bits, parity);
    std::minstd_rand random(width * 131 + height);
    mosaic.Fill([&](int, int) {
      const int limits[] = {mosaic.maximum, mosaic.maximum, mosaic.maximum / 4, 3};
      return random() % 8 == 0 ? mosaic.maximum : random() % (limits[random() % 4] + 1);
    });
    return mosaic;
  }

  static TestMosaic Flat(int width, int height, int bits, int parity, const Colours& colours) {
    TestMosaic mosaic(width, height, bits, parity);
    mosaic.Fill([&](int x, int y) { return colours[mosaic.ColourAt(x, y)]; });
    return mosaic;
  }

  template <typename Value>
  void Fill(const Value& value) {
    ForEachPixel(width, height, [&](int x, int y) { Set(x, y, 0, value(x, y)); });
  }

  Colour ColourAt(int x, int y) const {
    constexpr Colour kCells[4][2][2] = {{{kGreen, kRed}, {kBlue, kGreen}},
                                        {{kRed, kGreen}, {kGreen, kBlue}},
                                        {{kBlue, kGreen}, {kGreen, kRed}},
                                        {{kGreen, kBlue}, {kRed, kGreen}}};
    return kCells[parity][y & 1][x & 1];
  }

  bool Contains(int x, int y) const { return x >= 0 && x < width && y >= 0 && y < height; }

  // Calls `body` for those of the eight neighbours, inside the image or not, that have `colour`.
  template <typename Body>
  void ForEachNeighbour(int x, int y, int colour, const Body& body) const {
    ForEachPixel(3, 3, [&](int i, int j) {
      if ((i != 1 || j != 1) && ColourAt(x + i - 1, y + j - 1) == colour) {
        body(x + i - 1, y + j - 1);
      }
    });
  }

  std::pair<int, int> Mirrored(int x, int y) const {
    return {x == width ? x - 2 : std::abs(x), y == height ? y - 2 : std::abs(y)};
  }

  Fraction Bilinear(int x, int y, int colour) const {
    Fraction mean;
    ForEachNeighbour(x, y, colour, [&](int nx, int ny) {
      const auto [mx, my] = Mirrored(nx, ny);
      mean = {mean.sum + Get(mx, my), mean.count + 1};
    });
    if (ColourAt(x, y) != colour) return mean;
    return colour == kGreen ? Fraction{Get(x, y) + mean.Floor(), 2} : Fraction{Get(x, y), 1};
  }

  int parity;
  int maximum;
};

template <typename Value>
Colours EachColour(const Value& value) {
  return {value(kRed), value(kGreen), value(kBlue)};
}

using Gains = std::array<double, 3>;  // by Colour

inline BayerMosaicConversion EngineFor(const TestMosaic& mosaic, const Gains& gains = {1, 1, 1},
                                       double offset = 0) {
  BayerMosaicConversion engine;
  engine.State().parity = mosaic.parity;
  engine.State().gains = {gains[kRed], gains[kGreen], gains[kBlue]};
  engine.State().offsets = {offset, offset, offset};
  engine.State().threadCount = 4;
  engine.State().BuildLUTs(mosaic.bitsPerPixel);
  return engine;
}

// None, ordinary ones, and what calibrating on a dark image can give.
inline constexpr Gains kGainSets[] = {{1, 1, 1}, {1.15, 0.7, 2.24}, {262140, 1.5, 600}};

inline std::int64_t InThirtySeconds(double gain) {
  return static_cast<std::int64_t>(static_cast<float>(gain) * 32.0f);
}

// Calls `body` with random mosaics of all parities: the smallest, and some about the widths at
// which groups and vectors set in.
template <typename Body>
void ForEachMosaic(int bits, const Body& body) {
  constexpr std::pair<int, int> kSizes[] = {
      {2, 2},  {3, 5},  {4, 3},  {5, 4},  {6, 6},  {8, 3},  {9, 3},  {18, 5}, {19, 3}, {20, 5},
      {22, 3}, {23, 6}, {34, 2}, {37, 5}, {66, 4}, {67, 3}, {68, 5}, {69, 5}, {151, 7}};
  for (const auto& [width, height] : kSizes) {
    for (int parity = 0; parity < 4 && !testing::Test::HasFailure(); ++parity) {
      SCOPED_TRACE(testing::Message()
                   << width << " x " << height << ", " << bits << " bits, parity " << parity);
      body(TestMosaic::Random(width, height, bits, parity));
    }
  }
}

// `convert` writes into a fresh canvas of the shape of `expected`, once per instruction set.
template <typename Convert>
void ExpectConversion(const Canvas& expected, const Convert& convert) {
  const int bits = expected.BitsPerChannel();
  ForEachSimdTarget([&] {
    Canvas out(expected.width, expected.height, bits, expected.bytesPerPixel / (bits > 8 ? 2 : 1));
    convert(out);
    EXPECT_TRUE(out.Equals(expected));
  });
}

// The depth of a mosaic and the samples per pixel of its packed RGB.
inline constexpr std::pair<int, int> kPackedLayouts[] = {{8, 3}, {8, 4}, {12, 3}, {16, 3}};

}  // namespace qx::test
