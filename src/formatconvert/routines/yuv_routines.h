// Conversion routines, built on the image primitives, whose source is YUV.
#pragma once

#include "qx/image.h"

namespace qx {

// Between the luminance-first and the chroma-first order, in either direction.
void YUV422PackedFormatFlip(const Image& image, TImageBufferPixelFormat newFormat);  // any depth
void ReorderYUV444Packed(const Image& image, TImageBufferPixelFormat newFormat);
void ReorderYUV444_10Packed(const Image& source, const Image& destination);

// The others take 8-bit luminance-first images.

// Writes the chroma into planes 1 and 2 of the destination.
void YUV422PackedToMono(const Image& source, const Image& destination);

void YUV422PackedToBGR888Packed(const Image& source, const Image& destination);
void YUV422PackedToRGB888Packed(const Image& source, const Image& destination);
void YUV422PlanarToBGR888Packed(const Image& source, const Image& destination);
void YUV422PlanarToRGB888Packed(const Image& source, const Image& destination);
void YUV444PackedToBGR888Packed(const Image& source, const Image& destination);

// Neither writes the fourth byte or plane. The packed result has yet to be swapped to blue-first.
void YUV422PlanarToRGBx888Packed(const Image& source, const Image& destination);
void YUV422PlanarToRGBx888Planar(const Image& source, const Image& destination);

}  // namespace qx
