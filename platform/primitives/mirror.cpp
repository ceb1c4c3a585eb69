/*
 * Mirrors an image in place by exchanging runs of pixels. Mirror chooses the runs by the axis:
 * whole lines from top and bottom, the two halves of each line, or, for both axes, whole lines
 * exchanged in reverse. All of these end in ExchangeRuns, which works in whole vectors while they
 * fit and finishes pixel by pixel.
 */
#include "primitives/mirror.h"

#include <utility>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "primitives/mirror.cpp"
#include <hwy/foreach_target.h>

#include "primitives/detail/vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace qx::primitives::HWY_NAMESPACE {
namespace {

#if HWY_TARGET != HWY_SCALAR
// Highway reverses only wider lanes on every instruction set: turn the words, then their insides.
template <typename D>
HWY_INLINE hn::Vec<D> Reversed(D d, hn::Vec<D> v) {
  const hn::Repartition<uint32_t, D> words;
  const hn::Repartition<uint8_t, D> bytes;
  // 3 for bytes and 2 for 16-bit samples. An index xor 3 turns bytes 0 1 2 3 into 3 2 1 0; xor 2
  // gives 2 3 0 1, which swaps the samples but keeps the bytes of each in order.
  constexpr uint8_t kWithinWord = sizeof(uint32_t) - sizeof(hn::TFromD<D>);
  const auto inBlock = hn::And(hn::Iota(bytes, 0), hn::Set(bytes, 15));
  const auto turned = hn::BitCast(bytes, hn::Reverse(words, hn::BitCast(words, v)));
  return hn::BitCast(d,
                     hn::TableLookupBytes(turned, hn::Xor(inBlock, hn::Set(bytes, kWithinWord))));
}
#endif

// Exchanges the pixels of two runs that do not overlap; `kReverse` pairs a's first with b's last.
template <typename L, bool kReverse>
void ExchangeRuns(SampleOf<L>* a, SampleOf<L>* b, std::size_t pixels) {
  const auto exchange = [=](std::size_t x) {
    const std::size_t partner = kReverse ? pixels - 1 - x : x;
    for (std::size_t c = 0; c < L::kChannels; ++c) {
      std::swap(a[x * L::kStride + c], b[partner * L::kStride + c]);
    }
  };
  std::size_t x = 0;
#if HWY_TARGET != HWY_SCALAR
  if (L::kHasGaps && pixels > 0) exchange(x++);  // its partner may be the last pixel of a line
  const hn::ScalableTag<SampleOf<L>> d;
  // In reverse with gaps, 16 lanes and 18 pixels, pixel 0 is already done and one vector covers
  // pixels 1 to 16 of both runs. The last pixel of either run is thus never touched as a whole
  // pixel.
  for (; x + hn::Lanes(d) <= WholePixels<L>(pixels); x += hn::Lanes(d)) {
    SampleOf<L>* const atA = a + x * L::kStride;
    SampleOf<L>* const atB = b + (kReverse ? pixels - hn::Lanes(d) - x : x) * L::kStride;
    hn::Vec<decltype(d)> first[L::kStride], second[L::kStride];
    if constexpr (kReverse) {
      // Where the runs are the halves of a line, these are the same places in the next one.
      const std::size_t distance = 2 * pixels * L::kStride * sizeof(SampleOf<L>);
      PrefetchAhead(atA, sizeof first, distance);
      PrefetchAhead(atB, sizeof second, distance);
    }
    LoadPixels(d, atA, first);
    LoadPixels(d, atB, second);
    // Surplus channels are stored back as they were loaded, which leaves the fourth byte of AC4 in
    // place.
    for (std::size_t c = 0; c < L::kChannels; ++c) {
      const auto kept = first[c];
      first[c] = kReverse ? Reversed(d, second[c]) : second[c];
      second[c] = kReverse ? Reversed(d, kept) : kept;
    }
    StorePixels(first, d, atA);
    StorePixels(second, d, atB);
  }
#endif
  for (; x < pixels; ++x) exchange(x);
}

template <typename L>
void ExchangeReversed(SampleOf<L>* a, SampleOf<L>* b, std::size_t pixels) {
  ExchangeRuns<L, true>(a, b, pixels);
}

template <typename L>
void ExchangeLines(SampleOf<L>* a, SampleOf<L>* b, std::size_t pixels) {
  if constexpr (L::kHasGaps) {
    ExchangeRuns<L, false>(a, b, pixels);
  } else {
    // Without gaps or reversal the channels need not be told apart, so the line is exchanged as
    // plain samples and nothing is deinterleaved.
    ExchangeRuns<C1<SampleOf<L>>, false>(a, b, pixels * L::kStride);
  }
}

}  // namespace
}  // namespace qx::primitives::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qx::primitives {
namespace {

template <typename L>
PrimitiveStatus Mirror(ViewOf<L> image, MirrorAxis axis) {
  if (const PrimitiveStatus status = CheckViews(image)) return status;
  const auto width = static_cast<std::size_t>(image.width);
  const auto exchangeReversed = QX_KERNEL(ExchangeReversed<L>);
  const auto reverseLine = [&](int y) {
    // Of 7 pixels, 0 to 2 change places with 4 to 6, and pixel 3 stays. The runs never overlap, as
    // ExchangeRuns requires; a width of 1 gives empty runs.
    exchangeReversed(image.Row(y), image.Row(y) + (width - width / 2) * L::kStride, width / 2);
  };
  const auto exchangeHalves = [&](auto exchange) {
    // Each pair of lines is visited once. Going over the full height would exchange them back.
    for (int y = 0; y < image.height / 2; ++y) {
      exchange(image.Row(y), image.Row(image.height - 1 - y), width);
    }
  };
  switch (axis) {
    case MirrorAxis::kHorizontal:
      exchangeHalves(QX_KERNEL(ExchangeLines<L>));
      return kPrimitiveOk;
    case MirrorAxis::kVertical:
      for (int y = 0; y < image.height; ++y) reverseLine(y);
      return kPrimitiveOk;
    case MirrorAxis::kBoth:
      // Pixel x of line y goes to width - 1 - x of line height - 1 - y, so one pass does both
      // axes. The middle line of an odd height has no partner and is reversed within itself.
      exchangeHalves(exchangeReversed);
      if (image.height % 2 != 0) reverseLine(image.height / 2);
      return kPrimitiveOk;
  }
  // Reached if the axis is none of the three values; the image is unchanged.
  return kPrimitiveBadArgument;
}

}  // namespace
}  // namespace qx::primitives

namespace qx {

using namespace primitives;

QX_PRIMITIVE(ippiMirror_8u_C1IR, Mirror<C1<uint8_t>>);
QX_PRIMITIVE(ippiMirror_8u_C3IR, Mirror<C3<uint8_t>>);
QX_PRIMITIVE(ippiMirror_8u_C4IR, Mirror<C4<uint8_t>>);
QX_PRIMITIVE(ippiMirror_8u_AC4IR, Mirror<AC4>);
QX_PRIMITIVE(ippiMirror_16u_C1IR, Mirror<C1<uint16_t>>);
QX_PRIMITIVE(ippiMirror_16u_C3IR, Mirror<C3<uint16_t>>);
QX_PRIMITIVE(ippiMirror_16u_C4IR, Mirror<C4<uint16_t>>);

}  // namespace qx
#endif
