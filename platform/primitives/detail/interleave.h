// Row functions between packed pixels and planes, on which the other primitives build.
#pragma once

#include "primitives/detail/binding.h"

namespace qx::primitives {

template <typename Sample, std::size_t kCount>
using PlaneRows = std::array<Sample*, kCount>;

// For C3 of both sample types, and for C4 and AC4 of bytes.
template <typename L>
struct Interleaving {
  using Sample = SampleOf<L>;

  static void Split(const Sample* packed, PlaneRows<Sample, L::kChannels> planes,
                    std::size_t pixels);
  static void Merge(PlaneRows<const Sample, L::kChannels> planes, Sample* packed,
                    std::size_t pixels);
};

// Between Y0 U Y1 V and the planes Y, U, V.
void SplitPairs(const uint8_t* packed, PlaneRows<uint8_t, 3> planes, std::size_t pairs);
void MergePairs(PlaneRows<const uint8_t, 3> planes, uint8_t* packed, std::size_t pairs);

}  // namespace qx::primitives
