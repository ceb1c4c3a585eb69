// The geometry of a warp: rotations, bounds and the inverse map.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "primitives/detail/binding.h"
#include "primitives/warp.h"

namespace qx::primitives {
namespace {

struct Direction {
  double cosine;
  double sine;
};

// Exact at multiples of 90 degrees, where the least error would shorten the bounds by a line.
Direction DirectionOf(double degrees) {
  constexpr Direction kQuarterTurns[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  // Keeps the sign of the angle, so the result lies between -360 and 360, both excluded.
  const double angle = std::fmod(degrees, 360);
  // Adding 4 makes negative turns valid indices: -90 gives -1 + 4 = 3, cosine 0 and sine -1.
  if (std::fmod(angle, 90) == 0) return kQuarterTurns[(static_cast<int>(angle / 90) + 4) % 4];
  const double radians = angle * std::numbers::pi / 180;
  return {std::cos(radians), std::sin(radians)};
}

WarpPoint Map(const AffineCoefficients& m, WarpPoint p) {
  return {m[0][0] * p.x + m[0][1] * p.y + m[0][2], m[1][0] * p.x + m[1][1] * p.y + m[1][2]};
}

PrimitiveStatus GetRotateTransform(double angle, WarpPoint shift, AffineCoefficients& result) {
  // Infinity and NaN have no remainder to look up. The shift is not checked here; Init refuses one
  // that is not finite.
  if (!std::isfinite(angle)) return kPrimitiveBadArgument;
  const auto [c, s] = DirectionOf(angle);
  result = {{{c, s, shift.x}, {-s, c, shift.y}}};
  return kPrimitiveOk;
}

// Turns the centre without a shift and returns how far it moved, negated. Centre (2, 1) at 90
// degrees goes to (1, -2), so the shift is (1, 3).
PrimitiveStatus GetRotateShift(WarpPoint centre, double angle, WarpPoint& shift) {
  AffineCoefficients rotation;
  if (const PrimitiveStatus status = GetRotateTransform(angle, {}, rotation)) return status;
  const WarpPoint turned = Map(rotation, centre);
  shift = {centre.x - turned.x, centre.y - turned.y};
  return kPrimitiveOk;
}

// An affine map takes its extremes over a rectangle at the corners, so four points suffice. They
// are pixel positions, hence the size less 1: a 4 x 3 source turned by 90 degrees spans x from 0
// to 2 and y from -3 to 0.
PrimitiveStatus GetAffineBound(RegionSize source, const AffineCoefficients& m, WarpBound& bound) {
  if (IsEmpty(source)) return kPrimitiveBadSize;
  const double right = source.width - 1;
  const double bottom = source.height - 1;
  bound.min = bound.max = Map(m, {0, 0});
  for (const WarpPoint corner : {WarpPoint{right, 0}, {0, bottom}, {right, bottom}}) {
    const WarpPoint p = Map(m, corner);
    bound.min = {std::min(bound.min.x, p.x), std::min(bound.min.y, p.y)};
    bound.max = {std::max(bound.max.x, p.x), std::max(bound.max.y, p.y)};
  }
  return kPrimitiveOk;
}

PrimitiveStatus GetSize(RegionSize source, RegionSize destination, std::size_t& bytes) {
  if (IsEmpty(source) || IsEmpty(destination)) return kPrimitiveBadSize;
  bytes = sizeof(WarpSpec);
  return kPrimitiveOk;
}

// A number, and small enough that no coordinate overflows.
bool IsModerate(const std::array<double, 3>& row) {
  // NaN fails this comparison too, which catches a NaN determinant that passed the test for 0.
  return std::ranges::all_of(row, [](double value) { return std::abs(value) < 1e100; });
}

PrimitiveStatus Init(RegionSize source, RegionSize destination, const AffineCoefficients& m,
                     WarpSpec& spec) {
  if (IsEmpty(source) || IsEmpty(destination)) return kPrimitiveBadSize;
  const double determinant = m[0][0] * m[1][1] - m[0][1] * m[1][0];
  if (determinant == 0) return kPrimitiveBadArgument;
  // The last column must still be 0 when Map is called below, so that only the linear part acts on
  // the shift.
  AffineCoefficients inverse = {{{m[1][1] / determinant, -m[0][1] / determinant, 0},
                                 {-m[1][0] / determinant, m[0][0] / determinant, 0}}};
  const WarpPoint shift = Map(inverse, {m[0][2], m[1][2]});
  // Undoing x' = A x + t gives x = A⁻¹ x' - A⁻¹ t. For a scale of 2 and a shift of 10, the inverse
  // is 0.5 x' - 5.
  inverse[0][2] = -shift.x;
  inverse[1][2] = -shift.y;
  if (!std::ranges::all_of(inverse, IsModerate)) return kPrimitiveBadArgument;
  // Written only after every check, so a failed call leaves an earlier plan usable.
  spec = {source, destination, inverse};
  return kPrimitiveOk;
}

PrimitiveStatus GetBufferSize(const WarpSpec& spec, std::size_t& bytes) {
  // Init refuses empty sizes, so an empty source means that it has not succeeded on this plan.
  if (IsEmpty(spec.source)) return kPrimitiveNullPointer;
  bytes = kTokenBufferSize;
  return kPrimitiveOk;
}

}  // namespace
}  // namespace qx::primitives

namespace qx {

QX_PRIMITIVE(ippiGetRotateShift, primitives::GetRotateShift);
QX_PRIMITIVE(ippiGetRotateTransform, primitives::GetRotateTransform);
QX_PRIMITIVE(ippiGetAffineBound, primitives::GetAffineBound);
QX_PRIMITIVE(ippiWarpAffineGetSize, primitives::GetSize);
QX_PRIMITIVE(ippiWarpAffineNearestInit, primitives::Init);
QX_PRIMITIVE(ippiWarpGetBufferSize, primitives::GetBufferSize);

}  // namespace qx
