// Vector helpers of the primitives' kernels. Included once per instruction set, hence the guard.
#if defined(QX_PRIMITIVES_VECTORS_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef QX_PRIMITIVES_VECTORS_INL_H
#undef QX_PRIMITIVES_VECTORS_INL_H
#else
#define QX_PRIMITIVES_VECTORS_INL_H
#endif

#include <hwy/highway.h>

#include "primitives/detail/binding.h"
#include "primitives/detail/dispatch.h"
#include "qx/prefetch.h"

HWY_BEFORE_NAMESPACE();
namespace qx::primitives::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Calls `body(tag, index)` for whole vectors of `Lane` and then for the single lanes that remain,
// so one formula serves both.
template <typename Lane, typename Body>
HWY_INLINE void ForEachVector(std::size_t count, const Body body) {
  const hn::ScalableTag<Lane> d;
  std::size_t i = 0;
  for (; i + hn::Lanes(d) <= count; i += hn::Lanes(d)) body(d, i);
  for (; i < count; ++i) body(hn::CappedTag<Lane, 1>(), i);
}

// Loads samples into the wider lanes of `d`.
template <typename D, typename Sample>
HWY_INLINE hn::Vec<D> LoadWide(D d, const Sample* samples) {
  const auto narrow = hn::LoadU(hn::Rebind<Sample, D>(), samples);
  if constexpr (hwy::IsFloat<hn::TFromD<D>>()) {
    return hn::ConvertTo(d, hn::PromoteTo(hn::RebindToSigned<D>(), narrow));
  } else {
    return hn::PromoteTo(d, narrow);
  }
}

// Rounds floats with ties to even and saturates them (NaN gives 0), leaving each sample in the low
// bits of its lane: the sum with 2^23 has no bits for a fraction.
template <typename Sample, typename D>
HWY_INLINE auto RoundIntoLowBits(D d, hn::Vec<D> v) {
  const hn::RebindToSigned<D> integers;
  const auto sum = hn::Add(hn::Max(v, hn::Zero(d)), hn::Set(d, 0x1p23f));
  // Positive floats are ordered like their bits, and the integer units have less to do.
  return hn::Min(hn::BitCast(integers, sum),
                 hn::BitCast(integers, hn::Set(d, 0x1p23f + kMaxSample<Sample>)));
}

// Stores wider lanes as samples, saturated.
template <typename D, typename Sample>
HWY_INLINE void StoreNarrow(hn::Vec<D> v, D d, Sample* samples) {
  using Lane = hn::TFromD<D>;
  const hn::Rebind<Sample, D> narrow;
  if constexpr (hwy::IsFloat<Lane>()) {
    const hn::RebindToUnsigned<D> words;
    const auto rounded = hn::BitCast(words, RoundIntoLowBits<Sample>(d, v));
    hn::StoreU(hn::TruncateTo(narrow, rounded), narrow, samples);
  } else {
    if constexpr (!hwy::IsSigned<Lane>()) v = hn::Min(v, hn::Set(d, kMaxSample<Sample>));
    hn::StoreU(hn::DemoteTo(narrow, hn::BitCast(hn::RebindToSigned<D>(), v)), narrow, samples);
  }
}

// Loads a vector's worth of interleaved pixels, one vector per channel.
template <typename D, std::size_t kStride>
HWY_INLINE void LoadPixels(D d, const hn::TFromD<D>* pixels, hn::Vec<D> (&v)[kStride]) {
  if constexpr (kStride == 1) v[0] = hn::LoadU(d, pixels);
  if constexpr (kStride == 2) hn::LoadInterleaved2(d, pixels, v[0], v[1]);
  if constexpr (kStride == 3) hn::LoadInterleaved3(d, pixels, v[0], v[1], v[2]);
  if constexpr (kStride == 4) hn::LoadInterleaved4(d, pixels, v[0], v[1], v[2], v[3]);
}

template <typename D, std::size_t kStride>
HWY_INLINE void StorePixels(const hn::Vec<D> (&v)[kStride], D d, hn::TFromD<D>* pixels) {
  if constexpr (kStride == 1) hn::StoreU(v[0], d, pixels);
  if constexpr (kStride == 2) hn::StoreInterleaved2(v[0], v[1], d, pixels);
  if constexpr (kStride == 3) hn::StoreInterleaved3(v[0], v[1], v[2], d, pixels);
  if constexpr (kStride == 4) hn::StoreInterleaved4(v[0], v[1], v[2], v[3], d, pixels);
}

// How many of `count` pixels may be accessed as whole pixels: where a layout has gaps, the one
// after the last addressed sample may lie outside the image.
template <typename... Layouts>
constexpr std::size_t WholePixels(std::size_t count) {
  return (Layouts::kHasGaps || ...) && count > 0 ? count - 1 : count;
}

}  // namespace qx::primitives::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
