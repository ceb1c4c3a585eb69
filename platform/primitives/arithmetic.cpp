/*
 * Each operation is a row kernel, built once per processor target, plus a thin template that
 * checks arguments and picks the kernel. For the operations with constants, Combine first lays the
 * constants out as a repeating pattern, so that a kernel can treat a line as a flat run of samples
 * and needs no knowledge of channels. Shifts have one amount for the whole image and skip the
 * pattern. The public names at the end bind these templates to concrete layouts.
 */
#include "primitives/arithmetic.h"

#include <algorithm>

#undef HWY_TARGET_INCLUDE
// Highway includes this file again for each target, and needs its path to do so.
#define HWY_TARGET_INCLUDE "primitives/arithmetic.cpp"
#include <hwy/foreach_target.h>

#include "primitives/detail/vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace qx::primitives::HWY_NAMESPACE {
namespace {

// The constants of a pixel, repeated over a length that every stride and vector length divides.
constexpr std::size_t kPatternLength = 192;

template <typename Sample>
using Pattern = std::array<Sample, kPatternLength>;

// Calls `body(tag, samples, constants)` over a line.
template <typename Lane, typename Sample, typename Body>
HWY_INLINE void ForEachWithPattern(std::size_t count, Sample* samples,
                                   const Pattern<Sample>& pattern, const Body body) {
  // Each block starts at a multiple of 192 samples, hence at the first channel of a pixel, and so
  // can reuse the pattern from its beginning. A count of 500 runs as 192, 192 and 116.
  for (std::size_t start = 0; start < count; start += kPatternLength) {
    ForEachVector<Lane>(std::min(kPatternLength, count - start),
                        [=, constants = pattern.data()](auto d, std::size_t i)
                            HWY_ATTR { body(d, samples + start + i, constants + i); });
  }
}

// Saturation holds the result in range: for bytes, 250 + 10 gives 255.
template <typename Sample>
void AddRow(std::size_t count, Sample* samples, const Pattern<Sample>& pattern) {
  ForEachWithPattern<Sample>(count, samples, pattern, [](auto d, auto* at, auto* k) HWY_ATTR {
    hn::StoreU(hn::SaturatedAdd(hn::LoadU(d, at), hn::LoadU(d, k)), d, at);
  });
}

// Stops at zero instead of wrapping: 5 - 10 gives 0.
template <typename Sample>
void SubtractRow(std::size_t count, Sample* samples, const Pattern<Sample>& pattern) {
  ForEachWithPattern<Sample>(count, samples, pattern, [](auto d, auto* at, auto* k) HWY_ATTR {
    hn::StoreU(hn::SaturatedSub(hn::LoadU(d, at), hn::LoadU(d, k)), d, at);
  });
}

template <typename Sample>
void LimitRow(std::size_t count, Sample* samples, const Pattern<Sample>& pattern) {
  ForEachWithPattern<Sample>(count, samples, pattern, [](auto d, auto* at, auto* k) HWY_ATTR {
    hn::StoreU(hn::Min(hn::LoadU(d, at), hn::LoadU(d, k)), d, at);
  });
}

// Works in lanes of twice the width, where neither the product nor the rounding term can overflow:
// for bytes the most is 255 x 255 + 64 = 65089. With scale 2, product 6 (1.5) has the odd quotient
// 1 and becomes (6 + 1 + 1) >> 2 = 2, while product 10 (2.5) has the even quotient 2 and becomes
// (10 + 1) >> 2 = 2.
template <typename Sample>
void MultiplyRow(std::size_t count, Sample* samples, const Pattern<Sample>& pattern, int scale) {
  using Wide = hwy::MakeWide<Sample>;
  // Adding just under a half, and one more to an odd quotient, sends ties to even.
  const Wide oddBit = scale > 0 ? 1 : 0;
  // At scale 0 there is nothing to round, and the shift by scale - 1 would be undefined.
  const Wide underHalf = scale > 0 ? (1 << (scale - 1)) - 1 : 0;
  ForEachWithPattern<Wide>(count, samples, pattern, [=](auto d, auto* at, auto* k) HWY_ATTR {
    const auto product = hn::Mul(LoadWide(d, at), LoadWide(d, k));
    const auto odd = hn::And(hn::ShiftRightSame(product, scale), hn::Set(d, oddBit));
    const auto biased = hn::Add(product, hn::Add(odd, hn::Set(d, underHalf)));
    StoreNarrow(hn::ShiftRightSame(biased, scale), d, at);
  });
}

template <bool kLeft>
void ShiftRow(std::size_t count, uint16_t* samples, int bits) {
  ForEachVector<uint16_t>(count, [=](auto d, std::size_t i) HWY_ATTR {
    PrefetchAhead(samples + i);
    const auto v = hn::LoadU(d, samples + i);
    hn::StoreU(kLeft ? hn::ShiftLeftSame(v, bits) : hn::ShiftRightSame(v, bits), d, samples + i);
  });
}

}  // namespace
}  // namespace qx::primitives::HWY_NAMESPACE
// The code for each target ends here. What follows under HWY_ONCE is compiled in a single pass, or
// its definitions would repeat.
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qx::primitives {
namespace {

// One constant per channel, not per stride: a layout with a gap has no constant for it.
template <typename L>
using Constants = std::array<SampleOf<L>, L::kChannels>;

// Runs a row kernel over all samples. Gaps in the layout get the constant that changes nothing.
template <typename L, typename Kernel, typename... Extra>
PrimitiveStatus Combine(Kernel kernel, ViewOf<L> image, const Constants<L>& constants,
                        SampleOf<L> neutral, Extra... extra) {
  HWY_NAMESPACE::Pattern<SampleOf<L>> pattern;
  // Relies on the stride dividing the pattern length, as otherwise the last pixel would be written
  // past the end.
  for (std::size_t i = 0; i < pattern.size(); i += L::kStride) {
    for (std::size_t c = 0; c < L::kStride; ++c) {
      pattern[i + c] = c < L::kChannels ? constants[c] : neutral;
    }
  }
  const auto row = [&](std::size_t pixels, SampleOf<L>* line) {
    // Counts samples up to the last channel of the last pixel, leaving out any gap behind it,
    // which may lie outside the line. With stride 4 and 3 channels, 10 pixels make 39 samples. A
    // row must have at least one pixel.
    kernel((pixels - 1) * L::kStride + L::kChannels, line, pattern, extra...);
  };
  return ForEachRow(row, image);
}

template <typename L>
PrimitiveStatus Add(ViewOf<L> image, const Constants<L>& constants) {
  return Combine<L>(QX_KERNEL(AddRow<SampleOf<L>>), image, constants, 0);
}

template <typename L>
PrimitiveStatus Subtract(ViewOf<L> image, const Constants<L>& constants) {
  return Combine<L>(QX_KERNEL(SubtractRow<SampleOf<L>>), image, constants, 0);
}

// A sample above its limit is replaced by the limit. The neutral value is the largest sample,
// which lowers nothing.
template <typename L>
PrimitiveStatus Limit(ViewOf<L> image, const Constants<L>& limits) {
  return Combine<L>(QX_KERNEL(LimitRow<SampleOf<L>>), image, limits, kMaxSample<SampleOf<L>>);
}

template <typename L>
PrimitiveStatus Multiply(ViewOf<L> image, const Constants<L>& factors, int scale) {
  // Must come before the shift below: it also guarantees that 2^scale still fits in a sample, such
  // as 128 for bytes at scale 7.
  if (!IsShift<SampleOf<L>>(scale)) return kPrimitiveBadArgument;
  // Multiplying by 2^scale and shifting back returns a gap sample unchanged, as the rounding term
  // is less than one whole step.
  const auto one = static_cast<SampleOf<L>>(1 << scale);
  return Combine<L>(QX_KERNEL(MultiplyRow<SampleOf<L>>), image, factors, one, scale);
}

template <bool kLeft>
PrimitiveStatus Shift(ImageView<uint16_t> image, int bits) {
  // A shift by the full lane width or more has no defined result, so it is turned away before any
  // row is touched.
  if (!IsShift<uint16_t>(bits)) return kPrimitiveBadArgument;
  const auto kernel = QX_KERNEL(ShiftRow<kLeft>);
  return ForEachRow([&](auto... row) { kernel(row..., bits); }, image);
}

}  // namespace
}  // namespace qx::primitives

namespace qx {

using namespace primitives;

QX_PRIMITIVE(ippiAddC_8u_C1IRSfs, Add<C1<uint8_t>>);
QX_PRIMITIVE(ippiAddC_8u_C3IRSfs, Add<C3<uint8_t>>);
QX_PRIMITIVE(ippiAddC_8u_C4IRSfs, Add<C4<uint8_t>>);
QX_PRIMITIVE(ippiAddC_8u_AC4IRSfs, Add<AC4>);
QX_PRIMITIVE(ippiAddC_16u_C1IRSfs, Add<C1<uint16_t>>);
QX_PRIMITIVE(ippiAddC_16u_C3IRSfs, Add<C3<uint16_t>>);
QX_PRIMITIVE(ippiAddC_16u_C4IRSfs, Add<C4<uint16_t>>);

QX_PRIMITIVE(ippiSubC_8u_C1IRSfs, Subtract<C1<uint8_t>>);
QX_PRIMITIVE(ippiSubC_8u_C3IRSfs, Subtract<C3<uint8_t>>);
QX_PRIMITIVE(ippiSubC_8u_C4IRSfs, Subtract<C4<uint8_t>>);
QX_PRIMITIVE(ippiSubC_8u_AC4IRSfs, Subtract<AC4>);
QX_PRIMITIVE(ippiSubC_16u_C1IRSfs, Subtract<C1<uint16_t>>);
QX_PRIMITIVE(ippiSubC_16u_C3IRSfs, Subtract<C3<uint16_t>>);
QX_PRIMITIVE(ippiSubC_16u_C4IRSfs, Subtract<C4<uint16_t>>);

QX_PRIMITIVE(ippiMulC_8u_C1IRSfs, Multiply<C1<uint8_t>>);
QX_PRIMITIVE(ippiMulC_8u_C3IRSfs, Multiply<C3<uint8_t>>);
QX_PRIMITIVE(ippiMulC_8u_C4IRSfs, Multiply<C4<uint8_t>>);
QX_PRIMITIVE(ippiMulC_8u_AC4IRSfs, Multiply<AC4>);
QX_PRIMITIVE(ippiMulC_16u_C1IRSfs, Multiply<C1<uint16_t>>);
QX_PRIMITIVE(ippiMulC_16u_C3IRSfs, Multiply<C3<uint16_t>>);
QX_PRIMITIVE(ippiMulC_16u_C4IRSfs, Multiply<C4<uint16_t>>);

QX_PRIMITIVE(ippiThreshold_GT_8u_C1IR, Limit<C1<uint8_t>>);
QX_PRIMITIVE(ippiThreshold_GT_16u_C1IR, Limit<C1<uint16_t>>);
QX_PRIMITIVE(ippiThreshold_GT_16u_C3IR, Limit<C3<uint16_t>>);

QX_PRIMITIVE(ippiLShiftC_16u_C1IR, Shift<true>);
QX_PRIMITIVE(ippiRShiftC_16u_C1IR, Shift<false>);

}  // namespace qx
#endif
