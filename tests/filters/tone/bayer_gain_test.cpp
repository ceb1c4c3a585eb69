/*
 * Compares the Bayer gain and offset routines with a rule in plain arithmetic, pixel by pixel.
 * ExpectOnMosaics works out the expected image before the routine changes the buffer in place, and
 * clamps the rule's result to the format's depth. A rule therefore only supplies the unclamped
 * value for a sample and its place in the 2 x 2 pattern.
 */
#include "filters/tone/bayer_gain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fixtures/test_image.h"

namespace qx::test {
namespace {

// Which of the four values a pixel takes: by parity, line and column.
constexpr int kValueAt[4][2][2] = {
    {{1, 0}, {2, 3}}, {{0, 1}, {3, 2}}, {{2, 3}, {1, 0}}, {{3, 2}, {0, 1}}};

// Runs `apply` on noise of many shapes, and compares with `rule(image, x, sample, value's number)`.
void ExpectOnMosaics(const auto& apply, const auto& rule) {
  for (const auto format : {ibpfMono8, ibpfMono12, ibpfMono16}) {
    // Widths 3, 71 and 1030 leave pixels over after the last group of four, and 3 has no whole
    // group at all.
    for (const auto& [width, height] : {std::pair{3, 4}, {8, 1}, {71, 5}, {1030, 261}}) {
      for (int parity = height > 100 ? 3 : 0; parity < 4; ++parity) {
        TestImage image = TestImage::Noise(format, width, height);
        const TestImage expected = TestImage::Mono(format, width, height, [&](int x, int y) {
          const double value = rule(image, x, image.At(x, y), kValueAt[parity][y % 2][x % 2]);
          return static_cast<int>(std::clamp(value, 0.0, (1 << image.Info().bitDepth) - 1.0));
        });
        apply(Image::In(image.bytes.data(), format, width, height), parity);
        ASSERT_TRUE(image == expected)
            << image.Info().name << ", " << width << " x " << height << ", parity " << parity;
      }
    }
  }
}

TEST(BayerGain, RoundsWholeGroupsAndTruncatesTheRest) {
  // 16.0 is the first gain that the 8-bit multiplier cannot hold.
  for (const BayerValues<double>& gains :
       {BayerValues<double>{1.5, 1.03, 0.55, 2.7}, {1.0, 1.05, 16.0, 5000.0}}) {
    ExpectOnMosaics(
        [&](const Image& mosaic, int parity) {
          (mosaic.format == ibpfMono8 ? ApplyBayerGain_8u : ApplyBayerGain_16u)(mosaic, parity,
                                                                                gains);
        },
        [&](const TestImage& image, int x, int sample, int value) {
          // Gains are cut to sixteenths: 1.03 gives 16, which changes nothing, and 16.0 gives 256,
          // capped at 255 for 8 bits.
          const double sixteenths =
              std::min(std::floor(gains[value] * 16), image.format == ibpfMono8 ? 255.0 : 65535.0);
          const double exact = sample * sixteenths / 16;
          // Sample 5 at gain 1.5 is 7.5: rounded to the even 8 inside a group, cut to 7 behind the
          // last one.
          return x < image.width / 4 * 4 ? std::nearbyint(exact) : std::floor(exact);
        });
  }
}

TEST(BayerGain, ClipsToTheDepthOnlyInLinesThatAreAmplified) {
  TestImage image = TestImage::Mono(ibpfMono12, 4, 2, [](int, int) { return 10000; });
  ApplyBayerGain_16u(Image::In(image.bytes.data(), ibpfMono12, 4, 2), bmpRG, {2.0, 1.0, 0.5, 1.0});
  EXPECT_EQ(image.At(1, 0), 4095);
  EXPECT_EQ(image.At(0, 1), 10000);
  EXPECT_EQ(image.At(1, 1), 5000);
}

TEST(BayerOffset, AddsAndSubtractsWithSaturation) {
  // 300 does not fit 8 bits, nor -70000 16 bits, so the offset itself must not wrap: a sample
  // given -70000 ends at 0.
  for (const BayerValues<int>& offsets : {BayerValues<int>{50, -50, 0, 7}, {300, -70000, 0, 0}}) {
    ExpectOnMosaics(
        [&](const Image& mosaic, int parity) {
          (mosaic.format == ibpfMono8 ? ApplyBayerOffset_8u : ApplyBayerOffset_16u)(offsets, mosaic,
                                                                                    parity);
        },
        [&](const TestImage&, int, int sample, int value) { return sample + offsets[value]; });
  }
}

}  // namespace
}  // namespace qx::test
