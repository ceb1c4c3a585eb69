/*
 * Computes YUV from RGB and back in floating point, pixel by pixel. ColorSpaceConversionPacked
 * serves the formats with three full channels: it brings the samples into a fixed order, calls one
 * of the two pixel functions and puts the result into the destination's order. The 4:2:2 routine
 * has its own loop, because two pixels share their chroma there.
 */
#include "formatconvert/routines/color_space_routines.h"

#include <cstddef>
#include <cstdint>

#include "formatconvert/routines/routine_errors.h"
#include "formatconvert/routines/sample_order.h"
#include "formatconvert/routines/yuv_line.h"

namespace qx {
namespace {

// The weights add up to 1, so luminance spans the same range as the channels.
constexpr double kRedInY = 0.299, kGreenInY = 0.587, kBlueInY = 0.114;
constexpr double kScaleU = 0.492, kScaleV = 0.877;
// kVInRed and kUInBlue are, rounded, the reciprocals of kScaleV and kScaleU.
constexpr double kVInRed = 1.14, kUInGreen = 0.394, kVInGreen = 0.581, kUInBlue = 2.032;

// Cuts towards zero, so -37.5 becomes -37 and not -38.
constexpr int Truncate(double value) { return static_cast<int>(value); }

template <typename Sample>
SampleRange RangeOf(const Image& image) {
  return {NeutralChroma<Sample>(image), MaxSample<Sample>(image)};
}

template <typename Sample, ColorSamples (&Kernel)(ColorSamples, SampleRange)>
void ColorSpaceConversionPacked(const Image& source, const Image& destination) {
  // Taken from the source but also used to clamp the results, so both images must have the same
  // depth.
  const SampleRange range = RangeOf<Sample>(source);
  RequireData(__func__, source, destination);
  const ChannelOrder fromOrder = ChannelOrderOf(source);
  const ChannelOrder toOrder = ChannelOrderOf(destination);
  const int fromStep = SamplesPerPixel(source.Info());
  const int toStep = SamplesPerPixel(destination.Info());
  const int width = source.width;

  for (int y = 0; y < source.height; ++y) {
    const Sample* from = source.Plane<Sample>().Row(y);
    Sample* to = destination.Plane<Sample>().Row(y);
    for (int x = 0; x < width; ++x, from += fromStep, to += toStep) {
      const ColorSamples result =
          Kernel({from[fromOrder[0]], from[fromOrder[1]], from[fromOrder[2]]}, range);
      // Writes three channels only; a fourth is stepped over.
      for (int channel = 0; channel < 3; ++channel) to[toOrder[channel]] = result[channel];
    }
  }
}

}  // namespace

// With an offset of 128 and a maximum of 255, pure red (255, 0, 0) has a luminance of 76.245 and
// gives (76, 91, 255): U is -37.51, cut to -37, plus 128; V is 156 + 128 = 284, clamped.
ColorSamples RGBToYUVPixel(ColorSamples rgb, SampleRange range) {
  const auto [red, green, blue] = rgb;
  // Grouping matters, as another order of additions can round differently and tip the truncated
  // value. The chroma terms use this unrounded luminance.
  const double y = (green * kGreenInY + red * kRedInY) + blue * kBlueInY;
  return {range.Clamp(Truncate(y)),
          range.Clamp(Truncate((blue - y) * kScaleU) + range.chromaOffset),
          range.Clamp(Truncate((red - y) * kScaleV) + range.chromaOffset)};
}

// Here the whole sum is truncated, not each term. (76, 91, 255) at the same range gives (220, 16,
// 0), so a colour whose chroma was clamped does not come back.
ColorSamples YUVToRGBPixel(ColorSamples yuv, SampleRange range) {
  const int y = yuv[0];
  const int u = yuv[1] - range.chromaOffset;
  const int v = yuv[2] - range.chromaOffset;
  return {range.Clamp(Truncate(v * kVInRed + y)),
          range.Clamp(Truncate((y - u * kUInGreen) - v * kVInGreen)),
          range.Clamp(Truncate(u * kUInBlue + y))};
}

void RGBPackedToYUV444Packed(const Image& source, const Image& destination) {
  ColorSpaceConversionPacked<std::uint16_t, RGBToYUVPixel>(source, destination);
}

template <typename Sample>
void YUV444PackedToRGBPacked(const Image& source, const Image& destination) {
  ColorSpaceConversionPacked<Sample, YUVToRGBPixel>(source, destination);
}
// The template is defined in this file only, so each sample type in use needs its instantiation
// here.
template void YUV444PackedToRGBPacked<std::uint8_t>(const Image&, const Image&);
template void YUV444PackedToRGBPacked<std::uint16_t>(const Image&, const Image&);

void YUV422PackedToRGBPacked(const Image& source, const Image& destination) {
  using Sample = std::uint16_t;
  RequireData(__func__, source, destination);
  const SampleRange range = RangeOf<Sample>(source);
  const auto neutral = static_cast<Sample>(range.chromaOffset);

  for (int y = 0; y < source.height; ++y) {
    const YUV422Line<Sample> from(source, y);
    Sample* to = destination.Plane<Sample>().Row(y);
    for (std::ptrdiff_t pair = 0; pair < from.y.count; pair += 2) {
      const int u = from.u.OfPixel(pair, neutral) - neutral;
      const int v = from.v.OfPixel(pair, neutral) - neutral;
      // With luminance 100 and u = -1, blue is 100 - 2 = 98, where YUVToRGBPixel truncates 97.968
      // to 97.
      const int moreBlue = Truncate(u * kUInBlue);
      const int lessGreen = Truncate(v * kVInGreen + u * kUInGreen);
      const int moreRed = Truncate(v * kVInRed);
      // The limit keeps an odd last pixel from being followed by one beyond the row.
      for (std::ptrdiff_t x = pair; x < std::min(pair + 2, from.y.count); ++x) {
        // Samples are written in the fixed order blue, green, red, three to a pixel.
        const int luminance = from.y[x];
        *to++ = range.Clamp(luminance + moreBlue);
        *to++ = range.Clamp(luminance - lessGreen);
        *to++ = range.Clamp(luminance + moreRed);
      }
    }
  }
}

}  // namespace qx
