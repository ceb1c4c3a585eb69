// Works out the coefficients of a resize.

#include <algorithm>
#include <cmath>

#include "primitives/detail/binding.h"
#include "primitives/resize.h"

namespace qx::primitives {
namespace {

using Parameters = ResizeSpec::Parameters;

// Sets how far InitAxis spreads each window and how many weights GetSize counts; nearest counts as
// one tap.
int TapsOf(InterpolationType type) {
  return type == InterpolationType::kCubic ? 4 : type == InterpolationType::kLinear ? 2 : 1;
}

// The weight of a source index at distance x, which is at most half the taps.
double Weight(const Parameters& parameters, double x) {
  // InitAxis asks about the two neighbours of a position, at distances f and 1 - f, so their
  // weights add up to 1.
  if (parameters.interpolation == InterpolationType::kLinear) return 1 - x;
  const double b = parameters.b;
  const double c = parameters.c;
  // One cubic for distances below 1 and another from 1 to 2. With B = 0, C = 0.5 and a position
  // halfway between indices, the taps at 0.5 weigh 0.5625 and those at 1.5 weigh -0.0625, which
  // adds up to 1.
  if (x < 1) return (((12 - 9 * b - 6 * c) * x + (12 * b + 6 * c - 18)) * x * x + (6 - 2 * b)) / 6;
  return ((((-b - 6 * c) * x + (6 * b + 30 * c)) * x - (12 * b + 48 * c)) * x + 8 * b + 24 * c) / 6;
}

void InitAxis(const Parameters& parameters, int from, int to, ResizeAxis& axis) {
  const int taps = TapsOf(parameters.interpolation);
  axis.sourceLength = from;
  axis.first.assign(to, 0);
  for (int tap = 0; tap < taps; ++tap) axis.weights[tap].assign(to, 0);
  // The V axis of a 4:2:2 source one pixel wide has no samples; its indices and weights stay 0.
  if (from == 0) return;
  for (int64_t d = 0; d < to; ++d) {
    const int64_t twiceCentre = (2 * d + 1) * from;
    // The product can exceed 32 bits, hence the 64-bit d. From 5 to 2, d = 1 gives 15 / 4, index
    // 3.
    if (taps == 1) {
      axis.first[d] = static_cast<int>(twiceCentre / (int64_t{2} * to));
      continue;
    }
    const double position = static_cast<double>(twiceCentre) / (2.0 * to) - 0.5;
    const int64_t start = static_cast<int64_t>(std::floor(position)) + 1 - taps / 2;
    // Keeps the taps inside the source. One shorter than the taps starts at 0 and leaves its last
    // weights at 0.
    axis.first[d] = static_cast<int>(std::clamp<int64_t>(start, 0, std::max(from - taps, 0)));
    // An index outside the source hands its weight to the edge.
    for (int64_t index = start; index < start + taps; ++index) {
      const int64_t tap = std::clamp<int64_t>(index, 0, from - 1) - axis.first[d];
      // Adds, as several indices may fall on one edge tap. From 2 to 4 with linear, d = 0 lies at
      // -0.25: indices -1 and 0 give 0.25 and 0.75, both to tap 0.
      axis.weights[tap][d] +=
          static_cast<float>(Weight(parameters, std::abs(position - static_cast<double>(index))));
    }
  }
}

PrimitiveStatus Init(const Parameters& parameters, ResizeSpec& spec) {
  const auto [from, to] = std::pair(parameters.source, parameters.destination);
  if (IsEmpty(from) || IsEmpty(to)) return kPrimitiveBadSize;
  // A default spec has empty sizes, which were refused above, so it can't match here.
  if (parameters == spec.parameters) return kPrimitiveOk;
  spec.parameters = {};  // not initialised, should an allocation throw
  InitAxis(parameters, from.height, to.height, spec.lines);
  InitAxis(parameters, from.width, to.width, spec.columns);
  if (parameters.yuv422) {
    // U takes the odd pixel: a width of 5 has 3 U and 2 V.
    InitAxis(parameters, from.width - from.width / 2, to.width - to.width / 2, spec.columnsU);
    InitAxis(parameters, from.width / 2, to.width / 2, spec.columnsV);
  }
  // Set last, since these parameters mark the plan as complete for the test above and for
  // GetBufferSize.
  spec.parameters = parameters;
  return kPrimitiveOk;
}

template <InterpolationType kType, bool kYuv422>
PrimitiveStatus InitPlain(RegionSize source, RegionSize destination, ResizeSpec& spec) {
  return Init({source, destination, kType, 0, 0, kYuv422}, spec);
}

PrimitiveStatus InitCubic(RegionSize source, RegionSize destination, float b, float c,
                          ResizeSpec& spec) {
  // A NaN would also never compare equal, so the plan would be worked out again each time.
  if (!std::isfinite(b) || !std::isfinite(c)) return kPrimitiveBadArgument;
  return Init({source, destination, InterpolationType::kCubic, b, c}, spec);
}

template <bool kYuv422>
PrimitiveStatus GetSize(RegionSize source, RegionSize destination, InterpolationType type,
                        std::size_t& bytes) {
  if (IsEmpty(source) || IsEmpty(destination)) return kPrimitiveBadSize;
  // The U and V columns together number as many as the destination's width, so 4:2:2 counts it
  // twice.
  const std::size_t indices = std::size_t{kYuv422 ? 2 : 1} * destination.width + destination.height;
  bytes = indices * (sizeof(int) + TapsOf(type) * sizeof(float));
  return kPrimitiveOk;
}

PrimitiveStatus GetBufferSize(const ResizeSpec& spec, std::size_t& bytes) {
  if (IsEmpty(spec.parameters.source)) return kPrimitiveNullPointer;
  bytes = kTokenBufferSize;
  return kPrimitiveOk;
}

}  // namespace
}  // namespace qx::primitives

namespace qx {

using namespace primitives;
using enum InterpolationType;

QX_PRIMITIVE(ippiResizeGetSize_8u, GetSize<false>);
QX_PRIMITIVE(ippiResizeGetSize_16u, GetSize<false>);
QX_PRIMITIVE(ippiResizeYUV422GetSize, GetSize<true>);

QX_PRIMITIVE(ippiResizeNearestInit_8u, InitPlain<kNearest, false>);
QX_PRIMITIVE(ippiResizeNearestInit_16u, InitPlain<kNearest, false>);
QX_PRIMITIVE(ippiResizeYUV422NearestInit, InitPlain<kNearest, true>);
QX_PRIMITIVE(ippiResizeLinearInit_8u, InitPlain<kLinear, false>);
QX_PRIMITIVE(ippiResizeLinearInit_16u, InitPlain<kLinear, false>);
QX_PRIMITIVE(ippiResizeYUV422LinearInit, InitPlain<kLinear, true>);
QX_PRIMITIVE(ippiResizeCubicInit_8u, InitCubic);
QX_PRIMITIVE(ippiResizeCubicInit_16u, InitCubic);

QX_PRIMITIVE(ippiResizeGetBufferSize_8u, GetBufferSize);
QX_PRIMITIVE(ippiResizeGetBufferSize_16u, GetBufferSize);
QX_PRIMITIVE(ippiResizeYUV422GetBufSize, GetBufferSize);

}  // namespace qx
