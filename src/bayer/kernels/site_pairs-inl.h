// Vectors of a mosaic row, for the row kernels. A vector always starts at a chroma site. Read with
// lanes of twice the sample width, each lane then holds a chroma site in its lower half and the
// green site to its right in the upper, so that a mask and a shift both part the sites and make
// room for sums.
//
// Included once per instruction set.
#if defined(QX_BAYER_SITE_PAIRS_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef QX_BAYER_SITE_PAIRS_INL_H
#undef QX_BAYER_SITE_PAIRS_INL_H
#else
#define QX_BAYER_SITE_PAIRS_INL_H
#endif

#include <hwy/highway.h>

#include <atomic>

#include "bayer/kernels/mosaic.h"
#include "qx/prefetch.h"

// For the lambdas of a row kernel, which the compiler would otherwise call once per vector.
#define QX_INLINED HWY_ATTR __attribute__((always_inline))

#if HWY_TARGET != HWY_SCALAR

HWY_BEFORE_NAMESPACE();
namespace qx::bayer::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

template <typename Sample>
using SampleTag = hn::ScalableTag<Sample>;
template <typename Sample>
using Samples = hn::Vec<SampleTag<Sample>>;

template <typename Sample>
using WideTag = hn::ScalableTag<hwy::MakeSigned<hwy::MakeWide<Sample>>>;
template <typename Sample>
using Wide = hn::Vec<WideTag<Sample>>;

// Something for the even and for the odd lanes of a vector: in a row, for the chroma sites and for
// the green sites.
template <typename T>
struct Pair {
  T even;
  T odd;
};

// The lanes are not negative.
template <typename V, typename Lane = hn::TFromV<V>>
HWY_INLINE Pair<Wide<Lane>> Split(V lanes) {
  const WideTag<Lane> wide;
  const hn::RebindToUnsigned<decltype(wide)> bits;
  constexpr int kLaneBits = 8 * sizeof(Lane);
  const auto pairs = hn::BitCast(bits, lanes);
  return {hn::BitCast(wide, hn::And(pairs, hn::Set(bits, (1u << kLaneBits) - 1))),
          hn::BitCast(wide, hn::ShiftRight<kLaneBits>(pairs))};
}

// The values fit into a `Lane`.
template <typename Lane>
HWY_INLINE Samples<Lane> Join(Wide<Lane> even, Wide<Lane> odd) {
  return hn::BitCast(SampleTag<Lane>(), hn::Or(even, hn::ShiftLeft<8 * sizeof(Lane)>(odd)));
}

template <typename Sample>
HWY_INLINE Pair<Wide<Sample>> LoadPairs(const Sample* samples) {
  const auto pairs = hn::LoadU(SampleTag<Sample>(), samples);
  // Keeps the compiler from repeating the unaligned load for each half, which costs up to a third.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  return Split(pairs);
}

template <typename Sample>
HWY_INLINE Rgb<Samples<Sample>> Join(const Pair<Rgb<Wide<Sample>>>& sites) {
  return {Join<Sample>(sites.even.red, sites.odd.red),
          Join<Sample>(sites.even.green, sites.odd.green),
          Join<Sample>(sites.even.blue, sites.odd.blue)};
}

// NameColours() for vectors.
template <typename V>
HWY_INLINE Rgb<V> NameVectors(bool redRow, V rowColour, V green, V otherColour) {
  return {redRow ? rowColour : otherColour, green, redRow ? otherColour : rowColour};
}

// ApplyGainFactor() for the three colours of a vector of pixels.
template <typename Sample, int kFractionBits>
class LaneGains {
 public:
  LaneGains(const Rgb<int>& factors, int maximum)
      : gains_{Gain(factors.red, maximum), Gain(factors.green, maximum),
               Gain(factors.blue, maximum)},
        maximum_(static_cast<Lane>(maximum)) {}

  HWY_INLINE Rgb<Wide<Sample>> operator()(const Rgb<Wide<Sample>>& colours) const {
    return {Apply(colours.red, gains_.red), Apply(colours.green, gains_.green),
            Apply(colours.blue, gains_.blue)};
  }

 private:
  using Lane = hn::TFromD<WideTag<Sample>>;
  static constexpr int kShift = kGainShift + kFractionBits;

  // Limiting factor and value to what saturates anyway keeps their product within a lane.
  struct Gain {
    Gain(int fullFactor, int maximum)
        : factor(static_cast<Lane>(std::min(fullFactor, maximum << kShift))),
          valueLimit(static_cast<Lane>((maximum << kShift) / std::max<int>(factor, 1) + 1)) {}

    Lane factor;
    Lane valueLimit;
  };

  HWY_INLINE Wide<Sample> Apply(Wide<Sample> values, Gain gain) const {
    const WideTag<Sample> d;
    const auto product = hn::Min(values, hn::Set(d, gain.valueLimit)) * hn::Set(d, gain.factor);
    return hn::Min(hn::ShiftRight<kShift>(product), hn::Set(d, maximum_));
  }

  Rgb<Gain> gains_;
  Lane maximum_;
};

// PackedRow::Put() for a vector of pixels.
template <typename Sample>
HWY_INLINE void PutPixels(PackedRow<Sample> out, int x, const Rgb<Samples<Sample>>& colours) {
  const SampleTag<Sample> d;
  Sample* pixels = out.Pixel(x);
  if constexpr (sizeof(Sample) == 1) {
    if (out.stride == kRGBxStride) {
      constexpr std::size_t kLanes = hn::MaxLanes(d);
      const auto fourthBytes = hn::BitCast(d, hn::Set(SampleTag<std::uint32_t>(), 0xFF000000));
      HWY_ALIGN Sample fresh[kRGBxStride * kLanes];
      hn::StoreInterleaved4(colours.blue, colours.green, colours.red, hn::Zero(d), d, fresh);
      for (std::size_t i = 0; i < kRGBxStride * kLanes; i += kLanes) {
        PrefetchAhead(pixels + i);
        const auto old = hn::LoadU(d, pixels + i);
        hn::StoreU(hn::OrAnd(hn::Load(d, fresh + i), old, fourthBytes), d, pixels + i);
      }
      return;
    }
  }
  PrefetchAhead(pixels, kRGBStride * sizeof(Samples<Sample>));
  hn::StoreInterleaved3(colours.blue, colours.green, colours.red, d, pixels);
}

// Covers as much of `columns` with vectors as possible, calls `body` with the first column of each,
// and returns the columns covered. The last vector overlaps the one before it.
template <typename Sample, typename Body>
HWY_INLINE Columns ForEachVector(Columns columns, int rowParity, Body body) {
  const int lanes = static_cast<int>(hn::Lanes(SampleTag<Sample>()));
  const int first = columns.first + (IsGreenSite(ParityAt(rowParity, columns.first)) ? 1 : 0);
  const int end = columns.end - ((columns.end - first) & 1);
  if (end - first < lanes) return {};
  for (int x = first; x < end; x += lanes) body(std::min(x, end - lanes));
  return {first, end};
}

}  // namespace qx::bayer::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // HWY_TARGET != HWY_SCALAR
#endif  // QX_BAYER_SITE_PAIRS_INL_H
