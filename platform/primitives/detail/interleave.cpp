/*
 * Converts rows between packed pixels and separate planes, for whole pixels and for 4:2:2 pairs.
 * Each row kernel is compiled per instruction set, runs whole vectors first and finishes the rest
 * sample by sample. The functions in the HWY_ONCE part pick the version for this processor on each
 * call and pass their arguments on. Pointers and counts are not checked here, so callers must have
 * done that.
 */
#include "primitives/detail/interleave.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "primitives/detail/interleave.cpp"
#include <hwy/foreach_target.h>

#include "primitives/detail/vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace qx::primitives::HWY_NAMESPACE {
namespace {

template <typename L>
void SplitRow(const SampleOf<L>* packed, PlaneRows<SampleOf<L>, L::kChannels> planes,
              std::size_t pixels) {
  std::size_t x = 0;
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<SampleOf<L>> d;
  for (; x + hn::Lanes(d) <= WholePixels<L>(pixels); x += hn::Lanes(d)) {
    // LoadPixels fills one vector per sample of the stride, so the array needs room for the gaps
    // too. Only the first kChannels are stored, which drops the fourth byte of AC4.
    hn::Vec<decltype(d)> v[L::kStride];
    LoadPixels(d, packed + x * L::kStride, v);
    for (std::size_t c = 0; c < L::kChannels; ++c) hn::StoreU(v[c], d, planes[c] + x);
  }
#endif
  for (; x < pixels; ++x) {
    for (std::size_t c = 0; c < L::kChannels; ++c) planes[c][x] = packed[x * L::kStride + c];
  }
}

template <typename L>
void MergeRow(PlaneRows<const SampleOf<L>, L::kChannels> planes, SampleOf<L>* packed,
              std::size_t pixels) {
  std::size_t x = 0;
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<SampleOf<L>> d;
  for (; x + hn::Lanes(d) <= WholePixels<L>(pixels); x += hn::Lanes(d)) {
    hn::Vec<decltype(d)> v[L::kStride];
    // Fetches the gap samples, which the store below writes back. The next line then replaces just
    // the addressed channels.
    if constexpr (L::kHasGaps) LoadPixels(d, packed + x * L::kStride, v);
    for (std::size_t c = 0; c < L::kChannels; ++c) v[c] = hn::LoadU(d, planes[c] + x);
    StorePixels(v, d, packed + x * L::kStride);
  }
#endif
  for (; x < pixels; ++x) {
    for (std::size_t c = 0; c < L::kChannels; ++c) packed[x * L::kStride + c] = planes[c][x];
  }
}

void SplitPairsRow(const uint8_t* packed, PlaneRows<uint8_t, 3> planes, std::size_t pairs) {
  const auto [y, u, v] = planes;
  std::size_t k = 0;
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<uint8_t> d;
  for (; k + hn::Lanes(d) <= pairs; k += hn::Lanes(d)) {
    hn::Vec<decltype(d)> first[2], second[2];
    // Reads the pairs as two-sample pixels: first[0] gets the Y samples and first[1] gets U and V
    // in turn. With 16 lanes, a round takes 16 pairs, or 64 bytes, and gives 32 Y, 16 U and 16 V.
    LoadPixels(d, packed + 4 * k, first);
    LoadPixels(d, packed + 4 * k + 2 * hn::Lanes(d), second);
    hn::StoreU(first[0], d, y + 2 * k);
    hn::StoreU(second[0], d, y + 2 * k + hn::Lanes(d));
    // Even lanes are U and odd lanes are V. The upper half is the first vector argument, so second
    // comes before first to keep the order of the pixels.
    hn::StoreU(hn::ConcatEven(d, second[1], first[1]), d, u + k);
    hn::StoreU(hn::ConcatOdd(d, second[1], first[1]), d, v + k);
  }
#endif
  for (; k < pairs; ++k) {
    y[2 * k] = packed[4 * k];
    u[k] = packed[4 * k + 1];
    y[2 * k + 1] = packed[4 * k + 2];
    v[k] = packed[4 * k + 3];
  }
}

void MergePairsRow(PlaneRows<const uint8_t, 3> planes, uint8_t* packed, std::size_t pairs) {
  const auto [y, u, v] = planes;
  std::size_t k = 0;
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<uint8_t> d;
  for (; k + hn::Lanes(d) <= pairs; k += hn::Lanes(d)) {
    hn::Vec<decltype(d)> luma[2];
    // Separates the Y samples into those at even and at odd positions, as each pair holds its two
    // around U.
    LoadPixels(d, y + 2 * k, luma);
    hn::StoreInterleaved4(luma[0], hn::LoadU(d, u + k), luma[1], hn::LoadU(d, v + k), d,
                          packed + 4 * k);
  }
#endif
  for (; k < pairs; ++k) {
    packed[4 * k] = y[2 * k];
    packed[4 * k + 1] = u[k];
    packed[4 * k + 2] = y[2 * k + 1];
    packed[4 * k + 3] = v[k];
  }
}

}  // namespace
}  // namespace qx::primitives::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qx::primitives {

template <typename L>
void Interleaving<L>::Split(const Sample* packed, PlaneRows<Sample, L::kChannels> planes,
                            std::size_t pixels) {
  // The kernel is looked up per call, that is per row or piece of a row.
  QX_KERNEL(SplitRow<L>)(packed, planes, pixels);
}

template <typename L>
void Interleaving<L>::Merge(PlaneRows<const Sample, L::kChannels> planes, Sample* packed,
                            std::size_t pixels) {
  QX_KERNEL(MergeRow<L>)(planes, packed, pixels);
}

// The member definitions are visible only in this source file, so a layout used elsewhere needs
// its instantiation here or the program does not link.
template struct Interleaving<C3<uint8_t>>;
template struct Interleaving<C3<uint16_t>>;
template struct Interleaving<C4<uint8_t>>;
template struct Interleaving<AC4>;

// Counts pairs, not pixels: for an odd width the caller handles the last pixel itself.
void SplitPairs(const uint8_t* packed, PlaneRows<uint8_t, 3> planes, std::size_t pairs) {
  QX_KERNEL(SplitPairsRow)(packed, planes, pairs);
}

void MergePairs(PlaneRows<const uint8_t, 3> planes, uint8_t* packed, std::size_t pairs) {
  QX_KERNEL(MergePairsRow)(planes, packed, pairs);
}

}  // namespace qx::primitives
#endif
