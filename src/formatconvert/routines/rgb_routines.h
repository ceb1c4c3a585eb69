// Conversion routines, built on the image primitives, whose source is RGB. The primitives compute
// colours from red-first pixels, so the routines that need them leave a blue-first source swapped.
#pragma once

#include "qx/image.h"

namespace qx {

// Exchanges red and blue: in place in either direction, or while copying RGBx888Packed or deep RGB.
void RGB888PackedToBGR888Packed(const Image& image, TImageBufferPixelFormat newFormat);
void CopySwappingRedAndBlue(const Image& source, const Image& destination);

// Three channels; they serve both planar formats and leave a fourth byte or plane as it is.
void BGR888PackedToRGBx888Planar(const Image& source, const Image& destination);
void RGB888PackedToRGBx888Planar(const Image& source, const Image& destination);
void RGBx888PlanarToBGR888Packed(const Image& source, const Image& destination);
void RGBx888PlanarToRGB888Packed(const Image& source, const Image& destination);
void RGB888PackedToRGBx888Packed(const Image& source, const Image& destination);
void RGBx888PackedToRGB888Packed(const Image& source, const Image& destination);
void CopyPlanes(const Image& source, const Image& destination);

// With the fourth byte and plane.
void RGBx888PackedToRGBx888Planar(const Image& source, const Image& destination);
void RGBx888PlanarToRGBx888Packed(const Image& source, const Image& destination);

// To grey of the same depth.
void RGBPackedToMonoNoAlpha(const Image& source, const Image& destination);
void RGBx888PackedToMono8(const Image& source, const Image& destination);
void RedFirstToMono16(const Image& source, const Image& destination);  // deep RGB, once swapped

// To luminance-first YUV.
void RGB888PackedToYUV422Packed(const Image& source, const Image& destination);
void RGB888PackedToYUV422Planar(const Image& source, const Image& destination);
void BGR888PackedToYUV422Packed(const Image& source, const Image& destination);
void BGR888PackedToYUV422Planar(const Image& source, const Image& destination);
void BGR888PackedToYUV444Packed(const Image& source, const Image& destination);
void RGBx888PlanarToYUV422Planar(const Image& source, const Image& destination);

}  // namespace qx
