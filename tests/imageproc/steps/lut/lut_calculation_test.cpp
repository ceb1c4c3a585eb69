/*
 * Tests the functions that fill a lookup table from a gamma curve or from pairs of input and
 * output, without any device or image. The expected values are given for a few telling inputs per
 * table, and ExpectSamples() looks up just those.
 */
#include "imageproc/steps/lut/lut_calculation.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>

namespace qx {
namespace {

using Samples = std::map<int, int>;  // outputs by input
using enum LutInterpolation;

constexpr LutMapping k8To8{8, 8};
constexpr LutMapping k16To16{16, 16};

void ExpectSamples(const std::vector<std::int32_t>& table, LutMapping mapping, Samples expected) {
  // The length is asserted first, since a shorter table would be read beyond its end below.
  ASSERT_EQ(std::ssize(table), mapping.Length());
  Samples found;
  for (const auto& [input, output] : expected) found[input] = table[input];
  EXPECT_EQ(found, expected);
}

TEST(GammaLut, NeutralCurveIsTheIdentityAtEveryDepth) {
  for (const int bits : {8, 10, 12, 14, 16}) {
    std::vector<std::int32_t> identity(1 << bits);
    std::iota(identity.begin(), identity.end(), 0);
    EXPECT_TRUE(CalculateGammaLUT({}, {bits, bits}) == identity) << bits;
  }
}

TEST(GammaLut, TruncatesClampsAndStartsLinearly) {
  // With gamma 2 input 11 gives 255 * sqrt(11 / 255) = 52.96, cut to 52. An alpha of 0.1 stretches
  // by 1.1 and subtracts 25.5, so 100 gives 84.5 and 23 falls below zero. A linear start runs
  // straight to the curve's value at the threshold, 55.3 at 12, so 11 gives 50.7. The threshold
  // may lie beyond the table.
  const std::pair<GammaCurve, Samples> cases[] = {
      {{2.0}, {{0, 0}, {11, 52}, {64, 127}, {255, 255}}},
      {{1.0, 0.1}, {{0, 0}, {23, 0}, {100, 84}, {255, 255}}},
      {{2.0, 0, GammaMode::kLinearStart, 12}, {{1, 4}, {11, 50}, {12, 55}, {64, 127}}},
      {{2.0, 0, GammaMode::kLinearStart, 1020}, {{101, 50}, {255, 127}}},
      {{0.01, 0, GammaMode::kLinearStart, 1 << 30}, {{0, 0}, {1, 255}}},  // beyond any double
  };
  for (const auto& [curve, samples] : cases) {
    ExpectSamples(CalculateGammaLUT(curve, k8To8), k8To8, samples);
  }
}

TEST(InterpolatedLut, FollowsThePairsAndLeavesTheRestUnchanged) {
  // Inputs outside the pairs keep their value, scaled if the depths differ: from 8 to 16 bits 1
  // becomes 257. In the second case the slope is 75 / 150, so 53 gives 1.5, cut to 1. With
  // thresholds an output holds until the next pair's input, and outputs above the range are
  // limited, 999 to 255.
  const struct {
    LutInterpolation interpolation;
    std::vector<int> inputs, outputs;
    int count;
    LutMapping mapping;
    Samples samples;
  } cases[] = {
      {kLinear, {0, 255}, {255, 0}, 2, k8To8, {{0, 255}, {55, 200}, {255, 0}}},
      {kLinear, {50, 200}, {0, 75}, 2, k8To8, {{49, 49}, {50, 0}, {53, 1}, {200, 75}, {201, 201}}},
      {kThreshold, {0, 100, 255}, {10, 20, 30}, 3, k8To8, {{99, 10}, {254, 20}, {255, 255}}},
      {kThreshold, {0, 1000}, {999, 0}, 2, k8To8, {{0, 255}, {255, 255}}},
      {kThreshold, {10, 20}, {7, 7}, 2, {8, 16}, {{1, 257}, {10, 7}, {255, 65535}}},
      // More pairs are claimed than there are.
      {kLinear, {0, 10, 20}, {100, 110}, 9, k8To8, {{10, 110}, {11, 11}}},
      // A segment that does not rise.
      {kLinear, {0, 10, 10}, {0, 20, 90}, 3, k8To8, {{9, 18}, {10, 10}}},
      // Parabolas; the second would not fit if it were scaled.
      {kCubic, {0, 10, 20, 30}, {0, 25, 100, 225}, 4, k8To8, {{3, 2}, {15, 56}, {30, 225}}},
      {kCubic, {0, 80, 160, 240}, {0, 6400, 25600, 57600}, 4, k16To16, {{200, 40000}}},
  };
  for (const auto& c : cases) {
    // `c` refers into the array, so the difference is the index of the case that failed.
    SCOPED_TRACE(&c - cases);
    ExpectSamples(
        CalculateInterpolatedLUT(c.inputs, c.outputs, c.count, c.interpolation, c.mapping),
        c.mapping, c.samples);
  }
}

}  // namespace
}  // namespace qx
