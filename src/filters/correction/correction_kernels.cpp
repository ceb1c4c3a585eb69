/*
 * Holds the loops that multiply a line of pixels by gains or subtract deviations from it, compiled
 * by Highway once for each enabled instruction set. The public functions at the end are compiled
 * in one pass only and reach the loops through `QX_KERNEL`. Each loop widens samples to 32-bit
 * lanes, calculates, limits and stores back in place; a scalar loop then finishes the line with
 * the same arithmetic result, or does all of it where there are no vectors.
 */
#include "filters/correction/correction_kernels.h"

#include <algorithm>

#undef HWY_TARGET_INCLUDE
// Must lead back to this file, as foreach_target.h includes it again for each further target.
#define HWY_TARGET_INCLUDE "filters/correction/correction_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "primitives/detail/dispatch.h"

HWY_BEFORE_NAMESPACE();
namespace qx::HWY_NAMESPACE {
namespace {

#if HWY_TARGET != HWY_SCALAR
namespace hn = hwy::HWY_NAMESPACE;

// The same gains, read in either width.
template <class D>
hn::VFromD<D> LoadGains(D d, const std::uint32_t* gains) {
  return hn::LoadU(d, gains);
}

template <class D>
hn::VFromD<D> LoadGains(D d, const std::uint16_t* gains) {
  // The rebound tag keeps the lane count, so exactly as many 16-bit gains are read as there are
  // 32-bit lanes.
  return hn::PromoteTo(d, hn::LoadU(hn::Rebind<std::uint16_t, D>(), gains));
}
#endif

// Needs one gain per pixel. With 8 bits, a gain of 384 stands for 1.5 and turns a pixel of 100
// into 150.
template <typename Sample, typename Gain>
void MultiplyLine(std::span<Sample> pixels, const Gain* gains, int bits) {
  const std::uint32_t max = (1u << bits) - 1;
  std::size_t x = 0;
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<std::uint32_t> d;
  const hn::RebindToSigned<decltype(d)> signedWords;
  const hn::Rebind<Sample, decltype(d)> samples;
  const auto maxima = hn::Set(d, max);
  // Stops when less than a full vector is left, so nothing beyond the line is read or written.
  for (; x + hn::Lanes(d) <= pixels.size(); x += hn::Lanes(d)) {
    // The product may need 48 bits. Those of the gain's whole part and of its fraction fit into 32,
    // as does their sum; a whole part of `max` already saturates every pixel that is not 0.
    const auto pixel = hn::PromoteTo(d, hn::LoadU(samples, &pixels[x]));
    const auto gain = LoadGains(d, gains + x);
    const auto whole = hn::Min(hn::ShiftRightSame(gain, bits), maxima);
    // Splitting the gain loses nothing, as only the fraction's product has bits to cut off: with 8
    // bits, pixel 100 and gain 384 give 100 * 1 + (100 * 128 >> 8) = 150.
    const auto product = pixel * whole + hn::ShiftRightSame(pixel * hn::And(gain, maxima), bits);
    const auto result = hn::BitCast(signedWords, hn::Min(product, maxima));
    hn::StoreU(hn::DemoteTo(samples, result), samples, &pixels[x]);
  }
#endif
  for (; x < pixels.size(); ++x) {
    // Widened before multiplying, since a 16-bit pixel times a 32-bit gain needs up to 48 bits.
    const std::uint64_t product = std::uint64_t{pixels[x]} * gains[x] >> bits;
    pixels[x] = static_cast<Sample>(std::min<std::uint64_t>(product, max));
  }
}

template <typename Sample>
void SubtractLine(std::span<Sample> pixels, const std::uint32_t* deviations, int bits) {
  const std::int32_t max = (1 << bits) - 1;
  std::size_t x = 0;
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<std::uint32_t> d;
  const hn::RebindToSigned<decltype(d)> signedWords;
  const hn::Rebind<Sample, decltype(d)> samples;
  for (; x + hn::Lanes(d) <= pixels.size(); x += hn::Lanes(d)) {
    const auto pixel = hn::PromoteTo(d, hn::LoadU(samples, &pixels[x]));
    const auto difference = hn::BitCast(signedWords, pixel - hn::LoadU(d, deviations + x));
    // Narrowing cuts off what is negative.
    hn::StoreU(hn::DemoteTo(samples, hn::Min(difference, hn::Set(signedWords, max))), samples,
               &pixels[x]);
  }
#endif
  for (; x < pixels.size(); ++x) {
    // The unsigned subtraction wraps, and reading the result as signed restores its sign: pixel 10
    // less 0xFFFFFFFD, which is -3, gives 13, while 10 less 12 gives -2 and is clamped to 0.
    const auto difference = static_cast<std::int32_t>(pixels[x] - deviations[x]);
    pixels[x] = static_cast<Sample>(std::clamp(difference, 0, max));
  }
}

}  // namespace
}  // namespace qx::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qx {

namespace {

// A macro would take the comma between two template arguments for its own separator, so they
// arrive as one pack.
template <typename... SampleAndGain>
auto MultiplyKernel() {
  return QX_KERNEL(MultiplyLine<SampleAndGain...>);
}

}  // namespace

template <typename Sample, typename Gain>
void FlatFieldCorrect(std::span<Sample> pixels, const Gain* gains, int bits) {
  MultiplyKernel<Sample, Gain>()(pixels, gains, bits);
}

// The header only declares this template, so other sources can link just the combinations listed
// here.
template void FlatFieldCorrect(std::span<std::uint8_t>, const std::uint16_t*, int);
template void FlatFieldCorrect(std::span<std::uint8_t>, const std::uint32_t*, int);
template void FlatFieldCorrect(std::span<std::uint16_t>, const std::uint16_t*, int);
template void FlatFieldCorrect(std::span<std::uint16_t>, const std::uint32_t*, int);

void DarkCurrentCorrect(std::span<std::uint8_t> pixels, const std::uint32_t* deviations, int bits) {
  QX_KERNEL(SubtractLine<std::uint8_t>)(pixels, deviations, bits);
}

void DarkCurrentCorrect(std::span<std::uint16_t> pixels, const std::uint32_t* deviations,
                        int bits) {
  QX_KERNEL(SubtractLine<std::uint16_t>)(pixels, deviations, bits);
}

}  // namespace qx
#endif
