/*
 * Compares the correction kernels with plain formulas, pixel by pixel, at each supported depth.
 * ExpectFormula makes random pixels and values, computes the expected results and then lets the
 * kernel work in place; ForEachSimdTarget repeats this for the vector variants.
 */
#include "filters/correction/correction_kernels.h"

#include <algorithm>
#include <random>
#include <vector>

#include "support/simd_targets.h"

namespace qx::test {
namespace {

// Numbers of every magnitude, so that both plain and saturated results are common.
std::uint32_t AnyMagnitude(std::mt19937& random, int maxBits) {
  // The shift lies between 32 - maxBits and 31, so it never reaches 32, which would be undefined.
  // With maxBits 8 it is 24 to 31 and leaves one to eight bits.
  return static_cast<std::uint32_t>(random()) >> (32 - maxBits + random() % maxBits);
}

// The pixels may exceed the depth, as a camera's can.
template <typename Sample>
void ExpectFormula(int bits, const auto& valueFrom, const auto& kernel, const auto& formula) {
  std::mt19937 random(bits);
  // 4099 is 4096 + 3, so a kernel working on whole vectors has some pixels left over.
  std::vector<Sample> pixels(4099);
  std::vector<Sample> expected;
  std::vector<std::uint32_t> values;
  for (Sample& pixel : pixels) {
    pixel = static_cast<Sample>(AnyMagnitude(random, 8 * sizeof(Sample)));
    values.push_back(valueFrom(random));
    // Computed before the kernel runs, because that overwrites the pixels.
    expected.push_back(static_cast<Sample>(formula(pixel, values.back(), bits, (1 << bits) - 1)));
  }
  kernel(std::span(pixels), values.data(), bits);
  EXPECT_EQ(pixels, expected) << bits << " bits";
}

void ExpectFormulaAtAllDepths(const auto&... arguments) {
  ExpectFormula<std::uint8_t>(8, arguments...);
  for (const int bits : {10, 12, 14, 16}) ExpectFormula<std::uint16_t>(bits, arguments...);
}

std::uint32_t AnyGain(std::mt19937& random) { return AnyMagnitude(random, 32); }

TEST(CorrectionKernels, FlatFieldIsExactForAnyGain) {
  ForEachSimdTarget([] {
    ExpectFormulaAtAllDepths(
        AnyGain, [](auto... arguments) { FlatFieldCorrect(arguments...); },
        [](std::uint64_t pixel, std::uint32_t gain, int bits, std::uint64_t max) {
          return std::min(pixel * gain >> bits, max);
        });
  });
}

TEST(CorrectionKernels, ScaledFlatFieldEqualsTheDivision) {
  for (const std::uint64_t minimum : {1u, 3u, 200u, 255u, 4095u, 60001u, 70000u, 0xFFFFFFFFu}) {
    ExpectFormulaAtAllDepths(
        AnyGain, [&](auto... arguments) { FlatFieldCorrectScaled(arguments..., minimum); },
        [&](auto pixel, std::uint64_t gain, int bits, std::uint64_t max) {
          // The limited product is cut to the sample's width, which matters when minimum exceeds
          // it: 70000 becomes 4464 in 16 bits.
          const auto lowBits =
              static_cast<decltype(pixel)>(std::min(pixel * gain >> bits, minimum));
          // With 8 bits, minimum 200 and a product of 100 this is 100 * 65280 / 200 >> 8 = 127.
          return lowBits * (max * 256) / minimum >> 8;
        });
  }
}

// Gains that fit into 16 bits may be read so; the largest is common among them.
TEST(CorrectionKernels, FlatFieldGivesTheSameWithNarrowGains) {
  const auto narrowGain = [](std::mt19937& random) {
    return random() % 8 ? AnyMagnitude(random, 16) : 0xFFFFu;
  };
  const auto narrowed = [](auto pixels, const std::uint32_t* gains) {
    return std::vector<std::uint16_t>(gains, gains + pixels.size());
  };
  const auto product = [](std::uint64_t pixel, std::uint32_t gain, int bits, std::uint64_t max) {
    return std::min(pixel * gain >> bits, max);
  };
  ForEachSimdTarget([&] {
    ExpectFormulaAtAllDepths(
        narrowGain,
        [&](auto pixels, const std::uint32_t* gains, int bits) {
          // The temporary vector lives until the call returns, so the pointer stays valid for the
          // kernel.
          FlatFieldCorrect(pixels, narrowed(pixels, gains).data(), bits);
        },
        product);
  });
  for (const std::uint64_t minimum : {1u, 200u, 255u, 0xFFFFu}) {
    ExpectFormulaAtAllDepths(
        narrowGain,
        [&](auto pixels, const std::uint32_t* gains, int bits) {
          FlatFieldCorrectScaled(pixels, narrowed(pixels, gains).data(), bits, minimum);
        },
        [&](auto pixel, std::uint64_t gain, int bits, std::uint64_t max) {
          const auto lowBits =
              static_cast<decltype(pixel)>(std::min(pixel * gain >> bits, minimum));
          // Equals the formula with the factor 256 above, as multiplying by it and shifting it out
          // again cancel even with both roundings.
          return lowBits * max / minimum;
        });
  }
}

TEST(CorrectionKernels, DarkCurrentClampsAtBothEnds) {
  ForEachSimdTarget([] {
    ExpectFormulaAtAllDepths(
        [](std::mt19937& random) { return AnyMagnitude(random, 16) * (random() % 2 ? 1u : -1u); },
        [](auto... arguments) { DarkCurrentCorrect(arguments...); },
        [](int pixel, int deviation, int, int max) {
          return std::clamp(pixel - deviation, 0, max);
        });
  });
}

}  // namespace
}  // namespace qx::test
