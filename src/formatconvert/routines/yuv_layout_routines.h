// Conversion routines that only move samples: among the YUV layouts, and between them and mono.
// `Sample` is std::uint8_t or std::uint16_t; the other routines work on bytes unless they say so.
#pragma once

#include "qx/image.h"

namespace qx {

// From mono, with neutral chroma.
void Mono8ToYUV411_UYYVYY_Packed(const Image& source, const Image& destination);
void MonoToYUV422Packed(const Image& source, const Image& destination);  // 16-bit samples

// To mono.
void YUV411_UYYVYY_PackedToMono(const Image& source, const Image& destination);
void YUV422_10PackedToMono(const Image& source, const Image& destination);  // 16-bit samples
template <typename Sample>
void YUV444PackedToMono(const Image& source, const Image& destination);

// To as much chroma or more: it is repeated.
void YUV411PackedToYUV422Packed(const Image& source, const Image& destination);
void YUV411_UYYVYY_PackedToYUV422Planar(const Image& source, const Image& destination);
void YUV411PackedToYUV444Packed(const Image& source, const Image& destination);
void YUV422PackedToYUV422Planar(const Image& source, const Image& destination);
template <typename Sample>
void YUV422PackedToYUV444Packed(const Image& source, const Image& destination);
void YUV422PlanarToYUV422Packed(const Image& source, const Image& destination);
void YUV422PlanarToYUV444Packed(const Image& source, const Image& destination);

// A pair takes the mean of its pixels' chroma, rounded down.
template <typename Sample>
void YUV444PackedToYUV422Packed(const Image& source, const Image& destination);

// A group of four takes the chroma of its first pixel.
void YUV422PackedToYUV411_UYYVYY_Packed(const Image& source, const Image& destination);
void YUV422PlanarToYUV411_UYYVYY_Packed(const Image& source, const Image& destination);
void YUV444PackedToYUV411_UYYVYY_Packed(const Image& source, const Image& destination);

}  // namespace qx
