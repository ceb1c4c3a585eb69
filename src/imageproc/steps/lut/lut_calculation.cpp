/*
 * Computes lookup tables from a gamma curve or from pairs of inputs and outputs. Except for cubic
 * interpolation, which a library primitive evaluates over a ramp of all inputs, the tables are
 * built by a writer that moves from input 0 upwards. Each stretch starts where the last one ended,
 * so stretches must be given in rising order, and Finish covers the rest.
 */
#include "imageproc/steps/lut/lut_calculation.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "imageproc/base/filter_errors.h"

namespace qx {
namespace {

// Fills a table from its start, one stretch after the other.
class TableWriter {
 public:
  explicit TableWriter(LutMapping mapping) : mapping_(mapping) { table_.reserve(mapping.Length()); }

  // The inputs below `end` that have no output yet get `outputOf(input)`, truncated and clamped.
  void FillUpTo(std::int64_t end, const auto& outputOf) {
    // The table's size is the next input to fill. An `end` at or below it adds nothing, so entries
    // once written stay.
    while (std::ssize(table_) < std::min<std::int64_t>(end, mapping_.Length())) {
      const double output = outputOf(static_cast<double>(table_.size()));
      // Clamped while still a double, as converting a value beyond the range of int is undefined.
      // NaN fails the comparison and becomes 0.
      table_.push_back(output > 0 ? static_cast<int>(std::min<double>(output, mapping_.MaxOutput()))
                                  : 0);
    }
  }

  std::vector<std::int32_t> Finish(const auto& outputOf) {
    FillUpTo(mapping_.Length(), outputOf);
    return std::move(table_);
  }

 private:
  LutMapping mapping_;
  std::vector<std::int32_t> table_;
};

// The primitive rounds, so it is given two more bits to truncate wherever they fit its 16.
std::vector<std::int32_t> InterpolateCubic(std::span<const int> inputs,
                                           std::span<const int> outputs, LutMapping mapping) {
  constexpr char kRoutine[] = "qx::CImageProcFuncLUT::CalculateInterpolatedLUT";
  // An output depth of 14 still gets the two bits, one of 15 does not. With them 100.6 is handled
  // as 402.4, rounded to 402 and shifted back to 100; without them it would round to 101.
  const int extraBits = mapping.outputBits + 2 <= LutMapping::kMaxBits ? 2 : 0;
  std::vector<std::int32_t> values(outputs.size());
  std::ranges::transform(outputs, values.begin(),
                         [&](int output) { return std::clamp(output, 0, 0xFFFF) << extraBits; });
  const LookupCurve curves[] = {{values, inputs}};

  std::vector<std::uint16_t> ramp(mapping.Length());
  // Each element holds its own index, so the in-place lookup turns the ramp into the table. With
  // 16 input bits it ends at 65535, the most that the type holds.
  std::iota(ramp.begin(), ramp.end(), std::uint16_t{0});
  const auto rampBytes = static_cast<std::ptrdiff_t>(std::span(ramp).size_bytes());
  std::size_t specBytes = 0;
  LookupSpec<std::uint16_t> spec;
  CallPrimitive(kRoutine, ippiLUT_GetSize, curves, sizeof(std::uint16_t), specBytes);
  CallPrimitive(kRoutine, ippiLUT_Init_16u, InterpolationType::kCubic, curves, spec);
  CallPrimitive(kRoutine, ippiLUT_16u_C1IR, {ramp.data(), rampBytes, mapping.Length(), 1}, spec);

  std::vector<std::int32_t> table(ramp.size());
  std::ranges::transform(ramp, table.begin(), [&](int value) { return value >> extraBits; });
  return table;
}

}  // namespace

std::vector<std::int32_t> CalculateGammaLUT(const GammaCurve& curve, LutMapping mapping) {
  // With gamma 2, alpha 0 and 8 bits on both sides, input 64 gives 127.75, truncated to 127. A
  // positive alpha makes low inputs negative, which the writer clamps to 0.
  const auto onCurve = [&, exponent = 1 / curve.gamma](double input) {
    const double power = std::pow(input / mapping.MaxInput(), exponent);
    return std::trunc((power * (1 + curve.alpha) - curve.alpha) * mapping.MaxOutput());
  };
  TableWriter table(mapping);
  // A threshold of 0 would divide by zero below. In the example above, a threshold of 64 gives the
  // slope 127 / 64, so input 32 becomes 63.
  if (curve.mode == GammaMode::kLinearStart && curve.startThreshold > 0) {
    const double slope = onCurve(curve.startThreshold) / curve.startThreshold;
    table.FillUpTo(curve.startThreshold, [&](double input) { return input * slope; });
  }
  return table.Finish(onCurve);
}

std::vector<std::int32_t> CalculateInterpolatedLUT(std::span<const int> inputs,
                                                   std::span<const int> outputs, int count,
                                                   LutInterpolation interpolation,
                                                   LutMapping mapping) {
  const std::size_t pairs = std::min(inputs.size(), outputs.size());
  if (interpolation == LutInterpolation::kCubic) {
    return InterpolateCubic(inputs, outputs.first(pairs), mapping);
  }
  count = std::min(count, static_cast<int>(pairs));

  const auto unchanged = [scale = static_cast<double>(mapping.MaxOutput()) /
                                  mapping.MaxInput()](double input) { return input * scale; };
  TableWriter table(mapping);
  // Covers the inputs below the first pair. With no pairs in use, Finish fills the whole table
  // this way.
  if (count > 0) table.FillUpTo(inputs[0], unchanged);
  for (int k = 1; k < count; ++k) {
    if (interpolation == LutInterpolation::kThreshold) {
      // Pairs (10, 50) and (20, 80) give 50 for inputs 10 to 19.
      table.FillUpTo(inputs[k], [&](double) { return outputs[k - 1]; });
    } else if (interpolation == LutInterpolation::kLinear && inputs[k] > inputs[k - 1]) {
      // The same pairs give slope 3 and intercept 20, so input 15 becomes 65. The condition above
      // keeps the divisor positive, and the casts keep the differences from overflowing int.
      const double slope = (static_cast<double>(outputs[k]) - outputs[k - 1]) /
                           (static_cast<double>(inputs[k]) - inputs[k - 1]);
      const double intercept = outputs[k] - inputs[k] * slope;
      // An inner end is left to the next segment, but the last has no successor and takes its own.
      // The sum is 64 bits wide, as the input may be the largest int.
      const bool includesEnd = k == count - 1;
      table.FillUpTo(std::int64_t{inputs[k]} + includesEnd,
                     [&](double input) { return input * slope + intercept; });
    }
  }
  return table.Finish(unchanged);
}

}  // namespace qx
