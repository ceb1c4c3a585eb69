// Primitives that map every sample, in place, through a table of its channel.
#pragma once

#include <span>
#include <vector>

#include "primitives/types.h"

namespace qx {

// The pairs (levels[j], values[j]) of one channel: one per value, and at least two. Surplus levels
// are ignored.
//
// An input takes the first segment with levels[j] <= input < levels[j + 1] and stays unchanged if
// there is none. Nearest gives values[j]. Linear and cubic interpolate, and also map the last level
// itself. Cubic is the polynomial through the four pairs around the segment (all, if there are
// fewer), and linear where their levels do not rise. Results are rounded, then saturated.
struct LookupCurve {
  std::span<const int32_t> values;
  std::span<const int32_t> levels;
};

// The output for every input. Initialise it once and apply it from any number of threads;
// initialising it again for as many channels allocates nothing.
template <typename Sample>
struct LookupSpec {
  std::vector<Sample> tables;  // channel after channel
};

// (curves, bytes per sample, out: bytes). Checks the curves, and reports what their tables take.
extern const Primitive<std::span<const LookupCurve>, std::size_t, std::size_t&> ippiLUT_GetSize;

// (interpolation, one curve per channel in memory order, out: plan)
template <typename Sample>
using LookupInitPrimitive =
    Primitive<InterpolationType, std::span<const LookupCurve>, LookupSpec<Sample>&>;

extern const LookupInitPrimitive<uint8_t> ippiLUT_Init_8u;
extern const LookupInitPrimitive<uint16_t> ippiLUT_Init_16u;

// (image, plan of one curve for C1, of three for C3 and AC4)
template <typename Sample>
using LookupPrimitive = Primitive<ImageView<Sample>, const LookupSpec<Sample>&>;

extern const LookupPrimitive<uint8_t> ippiLUT_8u_C1IR, ippiLUT_8u_C3IR, ippiLUT_8u_AC4IR;
extern const LookupPrimitive<uint16_t> ippiLUT_16u_C1IR, ippiLUT_16u_C3IR;

}  // namespace qx
