/*
 * Sharpens 8-bit images with a 3 x 3 mask, line by line. Sharpen checks the views, picks three
 * source lines for each destination line and cuts that line into its first pixel, its middle and
 * its last pixel. The vector kernel then handles each piece with the same arithmetic; only the
 * distances to the left and right neighbours differ, and a distance of 0 replicates the edge.
 */
#include "primitives/sharpen.h"

#include <algorithm>

#undef HWY_TARGET_INCLUDE
// Highway includes this very file again for each target, so the path must name it.
#define HWY_TARGET_INCLUDE "primitives/sharpen.cpp"
#include <hwy/foreach_target.h>

#include "primitives/detail/vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace qx::primitives::HWY_NAMESPACE {
namespace {

using Neighbourhood = std::array<const uint8_t*, 3>;  // the lines above, at and below

// Sharpens `count` samples from the start of a pixel on, whose neighbours lie `left` samples before
// and `right` samples after them.
template <typename L>
void SharpenRun(Neighbourhood lines, uint8_t* destination, std::size_t first, std::size_t count,
                std::size_t left, std::size_t right) {
  // 16 bits suffice: the sum starts at 17 x 255 = 4335 at most and ends between -2040 and 4080.
  ForEachVector<int16_t>(count, [=](auto d, std::size_t i) HWY_ATTR {
    const std::size_t at = first + i;
    auto sum = hn::Mul(LoadWide(d, lines[1] + at), hn::Set(d, 17));  // the loop takes one away
    for (const uint8_t* line : lines) {
      const auto sides = hn::Add(LoadWide(d, line + at - left), LoadWide(d, line + at + right));
      sum = hn::Sub(sum, hn::Add(sides, LoadWide(d, line + at)));
    }
    // Rounds ties to even by adding 4 if the floored quotient is odd, else 3. A sum of 12 (1.5)
    // gives 16 >> 3 = 2, and 20 (2.5) gives 23 >> 3 = 2.
    const auto odd = hn::And(hn::ShiftRight<3>(sum), hn::Set(d, 1));
    auto result = hn::ShiftRight<3>(hn::Add(sum, hn::Add(odd, hn::Set(d, 3))));
    if constexpr (L::kHasGaps) {
      const auto three = hn::Set(d, 3);
      // Counts from the start of the run, which must therefore be the start of a pixel.
      const auto isFourth = hn::Eq(hn::And(hn::Iota(d, i % 4), three), three);
      result = hn::IfThenElse(isFourth, LoadWide(d, destination + at), result);
    }
    StoreNarrow(result, d, destination + at);
  });
}

}  // namespace
}  // namespace qx::primitives::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qx::primitives {
namespace {

PrimitiveStatus GetBufferSize(RegionSize region, std::size_t& bytes) {
  if (IsEmpty(region)) return kPrimitiveBadSize;
  bytes = kTokenBufferSize;
  return kPrimitiveOk;
}

template <typename L>
PrimitiveStatus Sharpen(SourceOf<L> source, ViewOf<L> destination) {
  if (const PrimitiveStatus status = CheckViews(source, destination)) return status;
  const auto run = QX_KERNEL(SharpenRun<L>);
  constexpr std::size_t kStride = L::kStride;
  const std::size_t lastPixel = (source.width - 1) * kStride;
  for (int y = 0; y < source.height; ++y) {
    const std::array lines = {source.Row(std::max(y - 1, 0)), source.Row(y),
                              source.Row(std::min(y + 1, source.height - 1))};
    uint8_t* const line = destination.Row(y);
    run(lines, line, 0, L::kChannels, 0, lastPixel > 0 ? kStride : 0);
    // Needs three pixels or more; with fewer, the unsigned count below could wrap.
    if (lastPixel > kStride) {
      run(lines, line, kStride, lastPixel - 2 * kStride + L::kChannels, kStride, kStride);
    }
    if (lastPixel > 0) run(lines, line, lastPixel, L::kChannels, kStride, 0);
  }
  return kPrimitiveOk;
}

}  // namespace
}  // namespace qx::primitives

namespace qx {

using namespace primitives;

QX_PRIMITIVE(ippiFilterSharpenBorderGetBufferSize, GetBufferSize);
QX_PRIMITIVE(ippiFilterSharpenBorder_8u_C1R, Sharpen<C1<uint8_t>>);
QX_PRIMITIVE(ippiFilterSharpenBorder_8u_AC4R, Sharpen<AC4>);

}  // namespace qx
#endif
