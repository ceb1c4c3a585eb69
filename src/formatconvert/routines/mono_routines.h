// Conversion routines, built on the image primitives, that change depth or give a mono image colour
// channels: grey becomes R = G = B, or luminance with neutral chroma.
#pragma once

#include "qx/image.h"

namespace qx {

// These three shift every sample of a packed image, mono or not, by the difference in depth.
// Widening fills with zeros; narrowing truncates and saturates, and leaves its source as it was.
void Mono16ToMono8(const Image& source, const Image& destination);
void Mono8ToMono16(const Image& source, const Image& destination);
void Mono16ToMono16(const Image& image, TImageBufferPixelFormat newFormat);

void Mono8ToRGB888Packed(const Image& source, const Image& destination);
void Mono8ToRGBx888Packed(const Image& source, const Image& destination);  // the fourth byte too
void Mono8ToRGBx888Planar(const Image& source, const Image& destination);  // three planes
void Mono16ToRGB16Packed(const Image& source, const Image& destination);

// Planes 1 and 2 of the source must be neutral chroma.
void Mono8ToYUV422Packed(const Image& source, const Image& destination);
void Mono8ToYUV422Planar(const Image& source, const Image& destination);
void Mono8ToYUV444Packed(const Image& source, const Image& destination);
void Mono16ToYUV444Packed(const Image& source, const Image& destination);

}  // namespace qx
