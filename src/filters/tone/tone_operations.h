// Saturating offsets and gains with one value per channel, in place and on the calling thread. An
// operation is bound to the primitives of one sample type and layout, and to the routine that a
// failure names.
//
// With one or three channels a view's width counts pixels. With four it counts samples, which are
// read in groups: that makes a constant of the two colours of a mosaic's line, or of Y, U, Y, V.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

#include "imageproc/base/filter_errors.h"
#include "primitives/arithmetic.h"

namespace qx {

inline constexpr std::size_t kSampleGroup = 4;

// Lines of samples, and the largest value of their format.
template <typename Sample>
struct ToneLines {
  ImageView<Sample> view;
  int maximum;
};

namespace tone {

template <typename Sample, std::size_t kChannels>
using ClipPrimitive = ConstantPrimitive<Sample, kChannels == kSampleGroup ? 1 : kChannels>;

// Each value times `factor`, truncated and held within a sample's range.
template <typename Sample, typename T, std::size_t kChannels>
std::array<Sample, kChannels> ToConstants(const std::array<T, kChannels>& values, double factor) {
  std::array<Sample, kChannels> constants;
  std::ranges::transform(values, constants.begin(), [=](T value) {
    constexpr double kLimit = std::numeric_limits<Sample>::max();
    const double exact = value * factor;
    return static_cast<Sample>(exact > 0 ? std::min(exact, kLimit) : 0);
  });
  return constants;
}

// Runs a primitive. The samples behind the last whole group get `onRest(sample, constant)` instead.
template <typename Sample, std::size_t kChannels>
void Combine(const char* routine, const auto& primitive, ImageView<Sample> view,
             const std::array<Sample, kChannels>& constants, const auto& onRest, auto... more) {
  if constexpr (kChannels == kSampleGroup) {
    const int rest = view.width % kSampleGroup;
    for (int y = 0; rest > 0 && y < view.height; ++y) {
      Sample* const samples = view.Row(y) + view.width - rest;
      for (int i = 0; i < rest; ++i) {
        samples[i] = static_cast<Sample>(onRest(samples[i], constants[i]));
      }
    }
    view.width /= kSampleGroup;
  }
  if (view.width > 0) CallPrimitive(routine, primitive, view, constants, more...);
}

// The knee. Samples that fill their container have saturated already.
template <typename Sample, std::size_t kChannels>
void Clip(const char* routine, const ConstantPrimitive<Sample, kChannels>& clip,
          ToneLines<Sample> lines) {
  if (lines.maximum == std::numeric_limits<Sample>::max()) return;
  std::array<Sample, kChannels> limits;
  limits.fill(static_cast<Sample>(lines.maximum));
  CallPrimitive(routine, clip, lines.view, limits);
}

}  // namespace tone

template <typename Sample, std::size_t kChannels>
struct OffsetOperation {
  // The offsets are in sample units.
  void operator()(ToneLines<Sample> lines, const std::array<int, kChannels>& offsets) const {
    if (std::ranges::max(offsets) > 0) {
      tone::Combine(
          routine, add, lines.view, tone::ToConstants<Sample>(offsets, 1),
          [&](int sample, int addend) { return std::min(sample + addend, lines.maximum); });
      tone::Clip(routine, clip, lines);
    }
    if (std::ranges::min(offsets) < 0) {
      tone::Combine(routine, subtract, lines.view, tone::ToConstants<Sample>(offsets, -1),
                    [](int sample, int amount) { return std::max(sample - amount, 0); });
    }
  }

  const char* routine;
  ConstantPrimitive<Sample, kChannels> add;
  ConstantPrimitive<Sample, kChannels> subtract;
  tone::ClipPrimitive<Sample, kChannels> clip{};  // bytes need none
};

template <typename Sample, std::size_t kChannels>
struct GainOperation {
  static constexpr int kFractionBits = 4;
  static constexpr int kUnity = 1 << kFractionBits;

  // Gains fall to sixteenths. Behind the last whole group the results are truncated, not rounded.
  void operator()(ToneLines<Sample> lines, const std::array<double, kChannels>& gains) const {
    const auto factors = tone::ToConstants<Sample>(gains, kUnity);
    const auto [lowest, highest] = std::ranges::minmax(factors);
    if (lowest != kUnity || highest != kUnity) {
      const auto truncated = [&](unsigned sample, unsigned factor) {
        return std::min<unsigned>(sample * factor >> kFractionBits, lines.maximum);
      };
      tone::Combine(routine, multiply, lines.view, factors, truncated, kFractionBits);
    }
    if (kChannels == kSampleGroup ? highest > kUnity : std::ranges::max(gains) > 1) {
      tone::Clip(routine, clip, lines);
    }
  }

  const char* routine;
  MultiplyPrimitive<Sample, kChannels> multiply;
  tone::ClipPrimitive<Sample, kChannels> clip{};  // bytes need none
};

}  // namespace qx
