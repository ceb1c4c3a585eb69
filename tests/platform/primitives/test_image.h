// Images for the tests of the primitives, and the sizes and instruction sets they are tried with.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "primitives/types.h"
#include "support/simd_targets.h"

namespace qx::test {

// Random samples with padding after every line but the last: a stray write shows as a difference,
// and under the address sanitizer so does any access beyond either end.
template <typename Sample>
class TestImage {
 public:
  // `missing` cuts samples off the last pixel, for calls that must not touch them.
  TestImage(int width, int height, int channels = 1, int missing = 0)
      : width_(width),
        height_(height),
        channels_(channels),
        step_(width * channels + kPadding),
        samples_(std::max(step_ * height - kPadding - missing, 1)) {
    static std::mt19937 random;
    for (Sample& sample : samples_) {
      const auto bits = random();  // every eighth sample is an extreme
      sample = static_cast<Sample>(bits % 8 != 0 ? bits >> 8 : 0 - (bits >> 8) % 2);
    }
  }

  ImageView<Sample> View(int channel = 0) {
    return {samples_.data() + channel, step_ * std::ptrdiff_t{sizeof(Sample)}, width_, height_};
  }
  Sample& operator()(int x, int y, int channel = 0) {
    return samples_.at(y * step_ + x * channels_ + channel);
  }

  // Calls `body(x, y)` for every pixel.
  void ForEachPixel(const auto& body) const {
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) body(x, y);
    }
  }

  // Only samples inside the lines are granted the tolerance.
  ::testing::AssertionResult Matches(const TestImage& expected, int tolerance = 0) const {
    for (int i = 0; i < std::ssize(samples_); ++i) {
      const int allowed = i % step_ < width_ * channels_ ? tolerance : 0;
      if (std::abs(samples_[i] - expected.samples_[i]) <= allowed) continue;
      return ::testing::AssertionFailure()
             << width_ << " x " << height_ << ", line " << i / step_ << ", sample " << i % step_
             << ": " << +samples_[i] << " instead of " << +expected.samples_[i];
    }
    return ::testing::AssertionSuccess();
  }

 private:
  static constexpr int kPadding = 5;

  int width_;
  int height_;
  int channels_;
  int step_;
  std::vector<Sample> samples_;
};

// To nearest with ties to even, saturated.
template <typename Sample>
Sample Rounded(double value) {
  return static_cast<Sample>(
      std::clamp<double>(std::nearbyint(value), 0, std::numeric_limits<Sample>::max()));
}

inline constexpr int kHeight = 3;

// Calls `body(width)` on every instruction set, around the lengths of vectors and of chunks.
void ForEachWidth(const auto& body) {
  ForEachSimdTarget([&] {
    for (int width : {1, 2, 3, 15, 16, 17, 33, 63, 64, 65, 128, 131, 258, 512, 513, 1031}) {
      if (!::testing::Test::HasFailure()) body(width);
    }
  });
}

// Expects that `compute()` returns the same image on every instruction set.
void ExpectSameEverywhere(const auto& compute) {
  const auto first = compute();
  ForEachSimdTarget([&] { EXPECT_TRUE(compute().Matches(first)); });
}

}  // namespace qx::test
