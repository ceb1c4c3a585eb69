// Turns the curves of a look-up into tables.

#include <algorithm>
#include <functional>
#include <numeric>

#include "primitives/detail/binding.h"
#include "primitives/lookup.h"

namespace qx::primitives {
namespace {

// Also the size of the scratch array in Interpolate, so no support may hold more pairs.
constexpr std::size_t kCubicPairs = 4;

// The result only views the curve's memory. `first + count` must not exceed the number of values.
LookupCurve Pairs(const LookupCurve& curve, std::size_t first, std::size_t count) {
  return {curve.values.subspan(first, count), curve.levels.subspan(first, count)};
}

// The pairs whose polynomial gives the values from level `segment` to the next.
LookupCurve SupportOf(const LookupCurve& curve, std::size_t segment, InterpolationType type) {
  if (type == InterpolationType::kCubic) {
    const std::size_t count = std::min(kCubicPairs, curve.values.size());
    // One pair before the segment and two after it, moved inwards at the ends: of five pairs,
    // segment 0 takes pairs 0 to 3, and segment 3 takes 1 to 4 rather than 2 to 5.
    const std::size_t first = std::min(segment > 0 ? segment - 1 : 0, curve.values.size() - count);
    const LookupCurve around = Pairs(curve, first, count);
    // Equal levels would make Interpolate divide by zero.
    if (std::ranges::adjacent_find(around.levels, std::greater_equal()) == around.levels.end()) {
      return around;
    }
  }
  return Pairs(curve, segment, 2);
}

// Neville's scheme. A line takes a single division of exact integers, so its ties stay ties.
double Interpolate(const LookupCurve& support, double input) {
  const std::size_t count = support.values.size();
  std::array<double, kCubicPairs> p{};
  std::ranges::copy(support.values, p.begin());
  // After the round `span`, p[i] is the value at `input` of the polynomial through pairs i to i +
  // span. Rising i matters: p[i + 1] must still come from the round before. Levels 0 and 10 with
  // values 0 and 5 give (5 * 0 + 5 * 5) / 10 = 2.5 for input 5.
  for (std::size_t span = 1; span < count; ++span) {
    for (std::size_t i = 0; i + span < count; ++i) {
      const double low = support.levels[i];
      const double high = support.levels[i + span];
      p[i] = ((high - input) * p[i] + (input - low) * p[i + 1]) / (high - low);
    }
  }
  return p[0];
}

template <typename Sample>
Sample RoundedSample(double value) {
  // Clamping first keeps the sum positive, so that the cast, which cuts off the fraction, rounds
  // halves up: 2.5 gives 3, -3 gives 0, and 300 gives 255 for bytes.
  return static_cast<Sample>(std::clamp<double>(value, 0, kMaxSample<Sample>) + 0.5);
}

template <typename Sample>
void FillTable(const LookupCurve& curve, InterpolationType type, std::span<Sample> table) {
  // Inputs that no segment holds keep this identity.
  std::iota(table.begin(), table.end(), Sample{0});
  const int entries = static_cast<int>(table.size());
  const std::size_t last = curve.values.size() - 1;
  if (const int level = curve.levels[last];
      type != InterpolationType::kNearest && level >= 0 && level < entries) {
    // Written before the segments, so one that also holds this level overwrites it.
    table[level] = RoundedSample<Sample>(curve.values[last]);
  }
  // Backwards, so that the first segment wins where several hold an input.
  for (std::size_t segment = last; segment-- > 0;) {
    // Only the range of inputs is clipped to the table: levels -10 and 20 fill entries 0 to 19,
    // yet the interpolation still starts from -10.
    const int begin = std::max(curve.levels[segment], 0);
    const int end = std::min(curve.levels[segment + 1], entries);
    // Levels that fall or repeat end here, so the two levels of a linear support always differ.
    if (begin >= end) continue;
    if (type == InterpolationType::kNearest) {
      const auto value = std::clamp<int32_t>(curve.values[segment], 0, kMaxSample<Sample>);
      for (int input = begin; input < end; ++input) table[input] = static_cast<Sample>(value);
      continue;
    }
    const LookupCurve support = SupportOf(curve, segment, type);
    for (int input = begin; input < end; ++input) {
      table[input] = RoundedSample<Sample>(Interpolate(support, input));
    }
  }
}

PrimitiveStatus CheckCurves(std::span<const LookupCurve> curves) {
  const auto isValid = [](const LookupCurve& curve) {
    // Two values make at least one segment, and a level for each value keeps the subspans in Pairs
    // within bounds.
    return curve.values.size() >= 2 && curve.levels.size() >= curve.values.size();
  };
  return !curves.empty() && std::ranges::all_of(curves, isValid) ? kPrimitiveOk
                                                                 : kPrimitiveBadArgument;
}

constexpr std::size_t TableEntries(std::size_t sampleBytes) {
  return std::size_t{1} << (8 * sampleBytes);
}

PrimitiveStatus GetSize(std::span<const LookupCurve> curves, std::size_t sampleBytes,
                        std::size_t& bytes) {
  if (const PrimitiveStatus status = CheckCurves(curves)) return status;
  if (sampleBytes != 1 && sampleBytes != 2) return kPrimitiveBadArgument;
  // Written only on success; after an error the caller's `bytes` is as before.
  bytes = curves.size() * TableEntries(sampleBytes) * sampleBytes;
  return kPrimitiveOk;
}

template <typename Sample>
PrimitiveStatus Init(InterpolationType type, std::span<const LookupCurve> curves,
                     LookupSpec<Sample>& spec) {
  if (const PrimitiveStatus status = CheckCurves(curves)) return status;
  constexpr std::size_t kEntries = TableEntries(sizeof(Sample));
  spec.tables.resize(curves.size() * kEntries);
  for (std::size_t c = 0; c < curves.size(); ++c) {
    // FillTable writes every entry, so nothing of an earlier initialisation shows through.
    FillTable(curves[c], type, std::span(spec.tables).subspan(c * kEntries, kEntries));
  }
  return kPrimitiveOk;
}

}  // namespace
}  // namespace qx::primitives

namespace qx {

QX_PRIMITIVE(ippiLUT_GetSize, primitives::GetSize);
QX_PRIMITIVE(ippiLUT_Init_8u, primitives::Init<uint8_t>);
QX_PRIMITIVE(ippiLUT_Init_16u, primitives::Init<uint16_t>);

}  // namespace qx
