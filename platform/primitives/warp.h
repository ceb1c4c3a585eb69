// Primitives that describe a rotation and apply an affine map with nearest-neighbour sampling.
#pragma once

#include "primitives/types.h"

namespace qx {

struct WarpPoint {
  double x = 0;
  double y = 0;
};

struct WarpBound {
  WarpPoint min;
  WarpPoint max;
};

// From source to destination: x' = m[0][0] x + m[0][1] y + m[0][2], and y' likewise from m[1].
using AffineCoefficients = std::array<std::array<double, 3>, 2>;

// A rotation by an angle with cosine c and sine s is x' = c x + s y + shift.x and
// y' = -s x + c y + shift.y. Angles are in degrees and finite; at multiples of 90, c and s are
// exact.

// (centre, angle, out: the shift that keeps the centre in its place)
extern const Primitive<WarpPoint, double, WarpPoint&> ippiGetRotateShift;

// (angle, shift, out: coefficients)
extern const Primitive<double, WarpPoint, AffineCoefficients&> ippiGetRotateTransform;

// (source size, coefficients, out: the extremes of the four mapped corner pixels)
extern const Primitive<RegionSize, const AffineCoefficients&, WarpBound&> ippiGetAffineBound;

// One warp, for any sample type and channel count. Any number of threads may use it at once.
struct WarpSpec {
  RegionSize source;
  RegionSize destination;
  AffineCoefficients inverse{};
};

// (source size, destination size, out: bytes). Checks the sizes, and reports those of a WarpSpec.
extern const Primitive<RegionSize, RegionSize, std::size_t&> ippiWarpAffineGetSize;

// (source size, destination size, invertible coefficients, out: plan)
extern const Primitive<RegionSize, RegionSize, const AffineCoefficients&, WarpSpec&>
    ippiWarpAffineNearestInit;

// (plan, out: bytes). Checks that it is initialised; a warp needs no work buffer, so the
// answer is 1.
extern const Primitive<const WarpSpec&, std::size_t&> ippiWarpGetBufferSize;

// (whole source, block of destination lines, number of the block's first line, plan).
// Here both views' sizes count, and they must fit the plan.
//
// Every pixel of the block is written, so it need not be cleared first: it is mapped back, takes
// the source pixel at floor(v + 0.5) of each coordinate, and is 0 if that lies outside. The result
// does not depend on how the destination is cut into blocks.
template <typename Sample>
using WarpPrimitive = Primitive<ImageView<const Sample>, ImageView<Sample>, int, const WarpSpec&>;

extern const WarpPrimitive<uint8_t> ippiWarpAffineNearest_8u_C1R, ippiWarpAffineNearest_8u_C3R,
    ippiWarpAffineNearest_8u_C4R;
extern const WarpPrimitive<uint16_t> ippiWarpAffineNearest_16u_C1R, ippiWarpAffineNearest_16u_C3R;

}  // namespace qx
