// The positions and values in a setting's "LUTOperations" list.
#pragma once

#include <algorithm>

#include "filters/tone/lut_set.h"
#include "runtime/property/component_ref.h"

namespace qx {

namespace lut_operations_entry {
enum : EntryIndex {
  kEnable,
  kMode,
  kInterpolationMode,
  kImplementation,
  kMappingHardware,
  kMappingSoftware,
  kLUTs,
};
}

// In each list of "LUTs".
namespace lut_entry {
enum : EntryIndex {
  kGamma,
  kGammaAlpha,
  kGammaMode,
  kGammaStartThreshold,
  kValueCount,
  kInputValues,
  kOutputValues,
  kDirectValues,
  kFileName,
  kImport,
  kCount,
};
}

// In hardware the tables are only worked out, and the filter stays idle. No board offers it.
enum class LutImplementation { kHardware, kSoftware };
enum class GammaMode { kStandard, kLinearStart };

// The depths of a table's input and output, which a property holds in its high and its low half.
struct LutMapping {
  static constexpr int kMaxBits = 16;

  static constexpr int Encode(int bits) { return bits << 16 | bits; }
  static constexpr LutMapping Decode(int value) {
    return {std::clamp(value >> 16, 0, kMaxBits), std::min(value & 0xFF, kMaxBits)};
  }

  constexpr int Length() const { return 1 << inputBits; }
  constexpr int MaxInput() const { return Length() - 1; }
  constexpr int MaxOutput() const { return (1 << outputBits) - 1; }
  bool operator==(const LutMapping&) const = default;

  int inputBits;
  int outputBits;
};

// What all four tables of a setting have in common.
struct LutOperation {
  // `settings` is the list's contents handle or any of its entries.
  static LutOperation Read(CComponentRef settings) {
    using namespace lut_operations_entry;
    const bool inSoftware = settings.EntryAt(kImplementation).ReadAs<LutImplementation>() ==
                            LutImplementation::kSoftware;
    const int mapping =
        settings.EntryAt(inSoftware ? kMappingSoftware : kMappingHardware).ReadInt();
    return {settings.EntryAt(kMode).ReadAs<LutMode>(),
            settings.EntryAt(kInterpolationMode).ReadAs<LutInterpolation>(), inSoftware,
            LutMapping::Decode(mapping)};
  }

  bool operator==(const LutOperation&) const = default;

  LutMode mode;
  LutInterpolation interpolation;
  bool inSoftware;
  LutMapping mapping;
};

}  // namespace qx
