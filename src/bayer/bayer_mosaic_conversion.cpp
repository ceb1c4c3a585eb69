/*
 * Chooses a kernel for the requested conversion and measures gains for a white balance. A
 * conversion cuts the mosaic to the area it shares with the destination, then picks by the
 * engine's gains, feature bits and thread count or by the width and depth of the images.
 * Corrections reach the kernels in two ways: some read the look-up tables, which follow new gains
 * and offsets only after BuildLUTs, while others take the gains directly. The measurement goes
 * from a colour image to channel means and from these to gains, which the caller has to store in
 * the state itself.
 */
#include "bayer/bayer_mosaic_conversion.h"

#include <algorithm>
#include <atomic>

#include "bayer/kernels/adaptive.h"
#include "bayer/kernels/grouped.h"
#include "bayer/kernels/half_height.h"
#include "bayer/kernels/linear.h"
#include "bayer/kernels/mono.h"
#include "imageproc/base/line_blocks.h"
#include "runtime/system_info.h"

namespace qx {
namespace {

using namespace bayer;
using std::uint16_t;
using std::uint8_t;

constexpr auto kMMX = BayerMosaicConversionImpl::kMMX;
constexpr auto kSSE2 = BayerMosaicConversionImpl::kSSE2;

// A mosaic 5 pixels wide goes to the single-pixel kernels for RGBx and YUV; the mono conversion
// has no such limit.
constexpr int kMinimumWidthForGroups = 6;
constexpr int kThreadsForParallelRGBx = 4;  // the grouped kernels use one processor only

// The part of `source` that `destination` has room for.
template <typename Sample>
Mosaic<Sample> CommonArea(const TIMAGE& source, const TIMAGE& destination, int parity) {
  // The view starts with the full size of the source and is then narrowed. Only the right and
  // bottom edges move, so the first sample and hence the parity stay valid.
  Mosaic<Sample> mosaic{source.View<const Sample>(), parity};
  mosaic.width = std::min(source.width, destination.width);
  mosaic.height = std::min(source.height, destination.height);
  return mosaic;
}

// The stride counts samples, not bytes. The area must not be empty, as its size is the divisor,
// and must lie inside the image, as nothing here clips it.
template <typename Sample>
Rgb<int> ChannelMeans(const TIMAGE& image, const PixelArea& area, int pixelStride) {
  // The totals are atomic so that blocks of lines may add to them from different threads. Each
  // block sums into its own variables first and touches the shared totals once per colour. The
  // sums need 64 bits: 32769 samples of 65535 already exceed a signed 32-bit integer.
  Rgb<std::atomic<std::int64_t>> totals{};
  ForEachLineBlock(area.width, area.height, [&](LineRange lines) {
    Rgb<std::int64_t> sums{};
    for (int line : lines) {
      // Lines are counted from the top of the area, so its y is added to reach the image row.
      const Sample* pixel = image.View<const Sample>().Row(area.y + line) + area.x * pixelStride;
      for (int x = 0; x < area.width; ++x, pixel += pixelStride) {
        // Pixels are stored blue first, whereas Rgb lists red first. A fourth sample is stepped
        // over by the stride and not counted.
        sums.blue += pixel[0];
        sums.green += pixel[1];
        sums.red += pixel[2];
      }
    }
    totals.red += sums.red;
    totals.green += sums.green;
    totals.blue += sums.blue;
  });
  // Widening the width first makes the product 64 bits too. The division truncates: a total of
  // 1000 over 3 x 2 pixels gives 166.
  const auto mean = [&](std::int64_t total) {
    return static_cast<int>(total / (std::int64_t{area.width} * area.height));
  };
  return {mean(totals.red), mean(totals.green), mean(totals.blue)};
}

}  // namespace

// The kernels named after MMX and SSE2 are portable code, so every processor has these features.
BayerMosaicConversionImpl::BayerMosaicConversionImpl()
    : processorFeatures(getCpuFeatureFlags() | kMMX | kSSE2), threadCount(GetProcessorCount()) {
  // The gains are 1.0 and the offsets 0.0 at this point, so the tables become identities for 8-bit
  // samples. Without this they would be empty and have no entry to look up.
  BuildLUTs(8);
}

// To be called after a change of gains, offsets or sample depth and before a conversion that reads
// the tables. Kernels that are handed the gains themselves do not depend on it.
void BayerMosaicConversionImpl::BuildLUTs(int bits) {
  tables.red.Build(bits, gains.red, offsets.red);
  tables.green.Build(bits, gains.green, offsets.green);
  tables.blue.Build(bits, gains.blue, offsets.blue);
}

// The comparison is exact, so a gain of 1.001 already selects the gain kernels. Offsets are not
// considered.
bool BayerMosaicConversion::HasUnityGains() const {
  return state_.gains == Rgb<double>{1.0, 1.0, 1.0};
}

// One matching bit is enough when `feature` combines several.
bool BayerMosaicConversion::HasFeature(std::uint32_t feature) const {
  return (state_.processorFeatures & feature) != 0;
}

// The constructor sets both bits, so this holds unless the feature word is changed through
// State().
bool BayerMosaicConversion::HasGroupedKernels() const { return HasFeature(kMMX | kSSE2); }

void BayerMosaicConversion::ConvertLinearToRGB888Packed(const TIMAGE& source,
                                                        const TIMAGE& destination) const {
  const auto mosaic = CommonArea<uint8_t>(source, destination, state_.parity);
  const auto out = destination.View<uint8_t>();
  // The plain kernel needs no tables; the one below expects them to be built for 8 bits.
  if (HasUnityGains()) return LinearInterpolation8(mosaic, out, kRGBStride);
  LinearInterpolationGain8(mosaic, state_.tables, out, kRGBStride);
}

void BayerMosaicConversion::ConvertLinearToRGBx888Packed(const TIMAGE& source,
                                                         const TIMAGE& destination) const {
  const auto mosaic = CommonArea<uint8_t>(source, destination, state_.parity);
  const auto out = destination.View<uint8_t>();
  // The grouped kernels run only with fewer than four threads. A 640-pixel line goes to them with
  // 2 threads, but with 4 it goes to the kernels below.
  if (mosaic.width >= kMinimumWidthForGroups && state_.threadCount < kThreadsForParallelRGBx) {
    // SSE2 is asked first because both bits are normally set; the MMX kernel gets its turn only if
    // the SSE2 bit has been cleared. Both take the gains as they are, so neither the tables nor a
    // test for unity gains is needed.
    if (HasFeature(kSSE2)) return LinearInterpolationRGBx888SSE2(mosaic, state_.gains, out);
    if (HasFeature(kMMX)) return LinearInterpolationRGBx888MMX(mosaic, state_.gains, out);
  }
  if (HasUnityGains()) return LinearInterpolation8(mosaic, out, kRGBxStride);
  LinearInterpolationGain8(mosaic, state_.tables, out, kRGBxStride);
}

void BayerMosaicConversion::ConvertLinearToRGBDeepPacked(const TIMAGE& source,
                                                         const TIMAGE& destination) const {
  const auto mosaic = CommonArea<uint16_t>(source, destination, state_.parity);
  const auto out = destination.View<uint16_t>();
  if (HasUnityGains()) return LinearInterpolation16(mosaic, out);
  // The tables must have been built for the depth of this source: one built for 8 bits ends at
  // entry 255, far below the 4095 of a 12-bit sample.
  LinearInterpolationGain16(mosaic, state_.tables, out);
}

void BayerMosaicConversion::ConvertAdaptiveEdgeSensing(const TIMAGE& source,
                                                       const TIMAGE& destination) const {
  // A mosaic has one channel, so the bits per pixel are its sample depth, which sets the upper
  // limit of the results. Neither kernel is handed gains. The 8-bit one follows the destination's
  // pixel size, while the 16-bit one writes three samples per pixel.
  if (source.bitsPerPixel > 8) {
    AdaptiveEdgeSensing16(CommonArea<uint16_t>(source, destination, state_.parity),
                          source.bitsPerPixel, destination.View<uint16_t>());
  } else {
    AdaptiveEdgeSensing8(CommonArea<uint8_t>(source, destination, state_.parity),
                         destination.View<uint8_t>(), destination.bytesPerPixel);
  }
}

void BayerMosaicConversion::ConvertToYUV422Packed(const TIMAGE& source, const TIMAGE& destination,
                                                  bool sharpen) const {
  const auto mosaic = CommonArea<uint8_t>(source, destination, state_.parity);
  const auto out = destination.View<uint8_t>();
  // The gains travel with the chroma factors, so there is no separate path for unity gains.
  const YUVSettings settings{.gains = state_.gains,
                             .uFactor = state_.chromaFactors.u,
                             .vFactor = state_.chromaFactors.v,
                             .sharpenLuma = sharpen};
  if (mosaic.width >= kMinimumWidthForGroups) {
    if (HasFeature(kSSE2)) return ConvertToYUV422SSE2(mosaic, settings, out);
    if (HasFeature(kMMX)) return ConvertToYUV422MMX(mosaic, settings, out);
  }
  ConvertToYUV422Singly(mosaic, settings, out);
}

void BayerMosaicConversion::ConvertColorBayerToMono8(const TIMAGE& source,
                                                     const TIMAGE& destination) const {
  const auto mosaic = CommonArea<uint8_t>(source, destination, state_.parity);
  const auto out = destination.View<uint8_t>();
  // Only this kernel is given the gains; the one below and the 16-bit conversion work on the
  // samples alone.
  if (HasFeature(kMMX)) return ColorBayerToMono8MMX(mosaic, state_.gains, out);
  ColorBayerToMono8(mosaic, out);
}

void BayerMosaicConversion::ConvertColorBayerToMono16(const TIMAGE& source,
                                                      const TIMAGE& destination) const {
  ColorBayerToMono16(CommonArea<uint16_t>(source, destination, state_.parity),
                     destination.View<uint16_t>());
}

// The samples are passed on without gains or tables, so the state contributes only the parity.
void BayerMosaicConversion::ConvertRawToPlanes8(const TIMAGE& source,
                                                const TIMAGE& destination) const {
  RawToPlanes8(CommonArea<uint8_t>(source, destination, state_.parity),
               destination.View<uint8_t>());
}

void BayerMosaicConversion::ConvertRawToPlanes16(const TIMAGE& source,
                                                 const TIMAGE& destination) const {
  RawToPlanes16(CommonArea<uint16_t>(source, destination, state_.parity),
                destination.View<uint16_t>());
}

void BayerMosaicConversion::ConvertLinearPackedToRGBPacked(const TIMAGE& source,
                                                           const TIMAGE& destination) const {
  const auto mosaic = CommonArea<uint8_t>(source, destination, state_.parity);
  const auto out = destination.View<uint8_t>();
  if (HasUnityGains()) return LinearPacked8(mosaic, out, destination.bytesPerPixel);
  // The gains are used directly, so a change takes effect without BuildLUTs.
  LinearPackedGain8(mosaic, state_.gains, out, destination.bytesPerPixel);
}

void BayerMosaicConversion::ConvertLinearPackedToRGBDeepPacked(const TIMAGE& source,
                                                               const TIMAGE& destination) const {
  const auto mosaic = CommonArea<uint16_t>(source, destination, state_.parity);
  const auto out = destination.View<uint16_t>();
  if (HasUnityGains()) return LinearPacked16(mosaic, out);
  // The depth goes along because bare gains, unlike a table, do not tell the largest sample value.
  LinearPackedGain16(mosaic, state_.gains, source.BitsPerChannel(), out);
}

// There is no variant for unity gains; the gain kernel then runs with factors of 1.0.
void BayerMosaicConversion::ConvertLinearPackedToRGBPlanar(const TIMAGE& source,
                                                           const TIMAGE& destination) const {
  LinearPackedToPlanarGain8(CommonArea<uint8_t>(source, destination, state_.parity), state_.gains,
                            destination.View<uint8_t>());
}

void BayerMosaicConversion::ConvertPackedInterpolationToRGBPacked(const TIMAGE& source,
                                                                  const TIMAGE& destination) const {
  const auto mosaic = CommonArea<uint8_t>(source, destination, state_.parity);
  const auto out = destination.View<uint8_t>();
  if (HasUnityGains()) return PackedInterpolation8(mosaic, out, destination.bytesPerPixel);
  PackedInterpolationGain8(mosaic, state_.gains, out, destination.bytesPerPixel);
}

void BayerMosaicConversion::ConvertPackedInterpolationToRGBDeepPacked(
    const TIMAGE& source, const TIMAGE& destination) const {
  const auto mosaic = CommonArea<uint16_t>(source, destination, state_.parity);
  const auto out = destination.View<uint16_t>();
  if (HasUnityGains()) return PackedInterpolation16(mosaic, out);
  PackedInterpolationGain16(mosaic, state_.gains, source.BitsPerChannel(), out);
}

void BayerMosaicConversion::ConvertPackedInterpolationToRGBPlanar(const TIMAGE& source,
                                                                  const TIMAGE& destination) const {
  PackedInterpolationToPlanarGain8(CommonArea<uint8_t>(source, destination, state_.parity),
                                   state_.gains, destination.View<uint8_t>());
}

// Returns means, not sums. The empty area is turned away first, as it would lead to a division by
// zero.
Rgb<int> BayerMosaicConversion::SumChannels(const TIMAGE& image, const PixelArea& area) {
  if (area.width < 1 || area.height < 1) return {};
  const int bits = image.bitsPerPixel;
  if (image.channelCount == 4 && bits == 32) return ChannelMeans<uint8_t>(image, area, kRGBxStride);
  // These are three channels of 10, 12, 14 or 16 bits, each held in a 16-bit sample.
  if (image.channelCount == 3 && (bits == 30 || bits == 36 || bits == 42 || bits == 48)) {
    return ChannelMeans<uint16_t>(image, area, kRGBStride);
  }
  return {};
}

// Means of 50, 100 and 80 give gains of 2.0, 1.0 and 1.25, so no gain is below 1. An image or area
// that cannot be measured has means of 0 and yields 1.0 for all three, just like a black one.
Rgb<double> BayerMosaicConversion::CalculateWhiteBalanceGains(const TIMAGE& image,
                                                              const PixelArea& area) {
  const Rgb<int> means = SumChannels(image, area);
  const double brightest = std::max({1, means.red, means.green, means.blue});
  // The lower limit of 1 avoids a division by zero: a mean of 0 beside a brightest of 200 gives a
  // gain of 200.
  const auto gain = [&](int mean) { return brightest / std::max(mean, 1); };
  return {gain(means.red), gain(means.green), gain(means.blue)};
}

}  // namespace qx
