/*
 * Moves samples between YUV layouts and mono, with no arithmetic on them beyond the mean of two
 * chroma samples. The public routines pick the line types and, where needed, a minimum width;
 * Resample checks the arguments and walks the rows. For each row it views both lines as runs of Y,
 * U and V, and ResampleRun fills each destination run from the matching source run.
 */
#include "formatconvert/routines/yuv_layout_routines.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "formatconvert/routines/routine_errors.h"
#include "formatconvert/routines/yuv_line.h"
#include "qx/error_codes.h"

namespace qx {
namespace {

using std::uint16_t;
using std::uint8_t;

// Gives each sample of `to` the value that `from` has at its first pixel. Only from one sample per
// pixel to one per pair is it the mean of both pixels.
template <typename From, typename To, typename Sample>
void ResampleRun(const From from, const To to, Sample neutral) {
  constexpr int kFromPixels = From::kPixelsPerSample;
  constexpr int kToPixels = To::kPixelsPerSample;
  constexpr bool kAverages = kFromPixels == 1 && kToPixels == 2;

  // Counts the destination samples whose pixels the source covers fully. From 4:4:4 to packed
  // 4:2:2 at width 5, U has 3 places but 5 * 1 / 2 gives 2, so the mean never reads a sixth pixel.
  const std::ptrdiff_t covered = std::min(to.count, from.count * kFromPixels / kToPixels);
  for (std::ptrdiff_t i = 0; i < covered; ++i) {
    // The sum is an int, so 255 + 255 does not overflow. Without averaging, the index finds the
    // first pixel's sample: from 4:2:2 to 4:1:1, sample 1 reads 1 * 4 / 2 = 2; from 4:1:1 to
    // 4:2:2, samples 0 and 1 both read 0.
    to[i] = kAverages ? (from[2 * i] + from[2 * i + 1]) / 2 : from[i * kToPixels / kFromPixels];
  }
  // At width 5 the third U stands for pixel 4 alone and takes its value unaveraged. A source run
  // without samples, such as the chroma of mono, gives neutral throughout.
  for (std::ptrdiff_t i = covered; i < to.count; ++i) to[i] = from.OfPixel(i * kToPixels, neutral);
}

template <typename FromLine, typename ToLine>
void Resample(const char* routine, const Image& source, const Image& destination,
              int minWidth = 1) {
  RequireData(routine, source, destination);
  if (source.width < minWidth) {
    RaiseRoutineError(routine, kErrBadParameter,
                      "This function needs an input width greater than " +
                          std::to_string(minWidth - 1) + " in order to work");
  }
  // Taken at the source's depth because samples are copied unscaled: 128 for 8 bits, 512 for 10.
  const auto neutral = NeutralChroma<typename FromLine::Sample>(source);
  for (int y = 0; y < source.height; ++y) {
    const FromLine from(source, y);
    const ToLine to(destination, y);
    ResampleRun(from.y, to.y, neutral);
    // A mono destination has empty chroma runs, so these two calls then write nothing.
    ResampleRun(from.u, to.u, neutral);
    ResampleRun(from.v, to.v, neutral);
  }
}

constexpr int kOnePair = 2;
constexpr int kOneGroup = 4;

}  // namespace

void Mono8ToYUV411_UYYVYY_Packed(const Image& source, const Image& destination) {
  Resample<MonoLine<uint8_t>, YUV411Line>(__func__, source, destination);
}

void MonoToYUV422Packed(const Image& source, const Image& destination) {
  Resample<MonoLine<uint16_t>, YUV422Line<uint16_t>>(__func__, source, destination);
}

void YUV411_UYYVYY_PackedToMono(const Image& source, const Image& destination) {
  Resample<YUV411Line, MonoLine<uint8_t>>(__func__, source, destination);
}

void YUV422_10PackedToMono(const Image& source, const Image& destination) {
  // Reports errors under the name that the 8-bit routine also uses.
  Resample<YUV422Line<uint16_t>, MonoLine<uint16_t>>("YUV422PackedToMono", source, destination);
}

template <typename Sample>
void YUV444PackedToMono(const Image& source, const Image& destination) {
  Resample<YUV444Line<Sample>, MonoLine<Sample>>(__func__, source, destination);
}
// The template is defined only in this source file, so a further sample type needs its own
// instantiation here to link.
template void YUV444PackedToMono<uint8_t>(const Image&, const Image&);
template void YUV444PackedToMono<uint16_t>(const Image&, const Image&);

void YUV411PackedToYUV422Packed(const Image& source, const Image& destination) {
  Resample<YUV411Line, YUV422Line<uint8_t>>(__func__, source, destination, kOneGroup);
}

void YUV411_UYYVYY_PackedToYUV422Planar(const Image& source, const Image& destination) {
  Resample<YUV411Line, YUV422PlanarLine>(__func__, source, destination);
}

void YUV411PackedToYUV444Packed(const Image& source, const Image& destination) {
  Resample<YUV411Line, YUV444Line<uint8_t>>(__func__, source, destination, kOneGroup);
}

void YUV422PackedToYUV422Planar(const Image& source, const Image& destination) {
  Resample<YUV422Line<uint8_t>, YUV422PlanarLine>(__func__, source, destination);
}

template <typename Sample>
void YUV422PackedToYUV444Packed(const Image& source, const Image& destination) {
  Resample<YUV422Line<Sample>, YUV444Line<Sample>>(__func__, source, destination, kOnePair);
}
template void YUV422PackedToYUV444Packed<uint8_t>(const Image&, const Image&);
template void YUV422PackedToYUV444Packed<uint16_t>(const Image&, const Image&);

void YUV422PlanarToYUV422Packed(const Image& source, const Image& destination) {
  Resample<YUV422PlanarLine, YUV422Line<uint8_t>>(__func__, source, destination);
}

// At width 1 the planar source has no chroma sample, so that pixel becomes neutral.
void YUV422PlanarToYUV444Packed(const Image& source, const Image& destination) {
  Resample<YUV422PlanarLine, YUV444Line<uint8_t>>(__func__, source, destination);
}

template <typename Sample>
void YUV444PackedToYUV422Packed(const Image& source, const Image& destination) {
  Resample<YUV444Line<Sample>, YUV422Line<Sample>>(__func__, source, destination);
}
template void YUV444PackedToYUV422Packed<uint8_t>(const Image&, const Image&);
template void YUV444PackedToYUV422Packed<uint16_t>(const Image&, const Image&);

void YUV422PackedToYUV411_UYYVYY_Packed(const Image& source, const Image& destination) {
  Resample<YUV422Line<uint8_t>, YUV411Line>(__func__, source, destination, kOnePair);
}

void YUV422PlanarToYUV411_UYYVYY_Packed(const Image& source, const Image& destination) {
  Resample<YUV422PlanarLine, YUV411Line>(__func__, source, destination);
}

void YUV444PackedToYUV411_UYYVYY_Packed(const Image& source, const Image& destination) {
  Resample<YUV444Line<uint8_t>, YUV411Line>(__func__, source, destination);
}

}  // namespace qx
