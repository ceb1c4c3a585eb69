// The four look-up tables of one setting at one moment. All requests prepared with them share the
// set, so what the primitives make of the tables is made once per image format and not per frame.
//
// The public fields are constant. Apply runs under the chain lock, which guards the rest.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "primitives/lookup.h"
#include "qx/image.h"

namespace qx {

enum class LutMode { kInterpolated, kGamma, kDirect };
enum class LutInterpolation { kThreshold, kLinear, kCubic };

struct LutTable {
  std::vector<std::int32_t> values;
  std::vector<std::int32_t> levels;  // the input of each value, in the interpolated mode only

  bool operator==(const LutTable&) const = default;
};

// For grey; red or Y; green or U; blue or V.
inline constexpr int kLutCount = 4;
using LutTables = std::array<LutTable, kLutCount>;

// 0 to 65536: the levels of a table that has a value for every input.
std::span<const std::int32_t> GetIdentityLevelTable();

class LutSet {
 public:
  LutSet(LutMode mode, LutInterpolation interpolation, LutTables tables)
      : mode(mode), interpolation(interpolation), tables(std::move(tables)) {}

  // Nothing for an unknown mode or interpolation.
  std::optional<InterpolationType> Type() const;
  // Maps a mono or packed three-channel image in place and in parallel. Type() must have a value.
  void Apply(const Image& image);

  const LutMode mode;
  const LutInterpolation interpolation;
  const LutTables tables;

 private:
  template <typename Sample>
  void Initialise(const LookupInitPrimitive<Sample>& init, const Image& image,
                  LookupSpec<Sample>& spec);
  LookupCurve CurveOf(int lut) const;

  TImageBufferPixelFormat specFormat_ = ibpfRaw;  // what the three below were made for
  bool singleCurve_ = false;
  LookupSpec<std::uint8_t> spec8_;
  LookupSpec<std::uint16_t> spec16_;
};

}  // namespace qx
