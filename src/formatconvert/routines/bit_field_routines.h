// Conversion routines for the formats whose samples do not end on byte boundaries.
#pragma once

#include "qx/image.h"

namespace qx {

// To and from Mono12. The packed image is one run of pixels, so its pitch is not used; after an odd
// number of them the last half byte stays as it is.
void UnpackMono12Packed_V1(const Image& source, const Image& destination);
void UnpackMono12Packed_V2(const Image& source, const Image& destination);
void PackMono12Packed_V1(const Image& source, const Image& destination);
void PackMono12Packed_V2(const Image& source, const Image& destination);

// BGR101010Packed_V2 is a 32-bit word per pixel: red in bits 0-9, green in 10-19, blue in 20-29.
// Bytes become, and come from, the top 8 bits of a field.
void PackToBGR101010Packed_V2(const Image& source, const Image& destination);  // mono or RGB words
void PackToBGR101010Packed_V2_FromMono8(const Image& source, const Image& destination);
void PackToBGR101010Packed_V2_FromRGB888(const Image& source, const Image& destination);
void UnpackBGR101010Packed_V2(const Image& source, const Image& destination);
void UnpackBGR101010Packed_V2_ToRGB888(const Image& source, const Image& destination);

}  // namespace qx
