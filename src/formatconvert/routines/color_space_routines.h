// Conversion routines that compute colours themselves, in the analogue YUV model with the BT.601
// luminance weights. They truncate where the image primitives round, and the order of their
// operations shows in the result.
#pragma once

#include <algorithm>
#include <array>

#include "qx/image.h"

namespace qx {

// R, G and B, or Y, U and V.
using ColorSamples = std::array<int, 3>;

struct SampleRange {
  int chromaOffset = 0;
  int max = 0;

  constexpr int Clamp(int value) const { return std::clamp(value, 0, max); }
};

ColorSamples RGBToYUVPixel(ColorSamples rgb, SampleRange range);
ColorSamples YUVToRGBPixel(ColorSamples yuv, SampleRange range);

// 16-bit samples.
void RGBPackedToYUV444Packed(const Image& source, const Image& destination);

// Leaves the fourth byte of RGBx888Packed as it is.
template <typename Sample>
void YUV444PackedToRGBPacked(const Image& source, const Image& destination);

// 16-bit samples. Truncates the chroma terms, which a pair shares, before it adds the luminance,
// and so can differ from YUVToRGBPixel by one.
void YUV422PackedToRGBPacked(const Image& source, const Image& destination);

}  // namespace qx
