// Where the samples of one channel lie in a colour image.
#pragma once

#include "formatconvert/format_families.h"
#include "formatconvert/routines/sample_order.h"
#include "qx/image.h"

namespace qx {

struct ChannelPlace {
  int plane = 0;
  int position = 0;  // of a line's first sample, in samples
  int stride = 1;    // samples from one to the next
  int width = 0;     // samples per line; an incomplete pair or group has no chroma

  template <typename Sample>
  ImageView<Sample> In(const Image& image) const {
    const ImageView<Sample> whole = image.Plane<Sample>(plane);
    return {whole.data + position, whole.pitch, width, whole.height};
  }
};

// A 4:1:1 group is U Y0 Y1 V Y2 Y3.
inline constexpr int kYUV411GroupPixels = 4;
inline constexpr int kYUV411GroupBytes = 6;

inline bool IsPackedYUV422(TImageBufferPixelFormat format) {
  return PixelFormatSet{formats::kYUV422, formats::kDeepYUV422}.Contains(format);
}

// The mono format that holds one channel of an image.
constexpr TImageBufferPixelFormat ChannelFormatOf(const PixelFormatInfo& info) {
  if (info.ChannelCount() == 1) return info.format;
  for (const auto deep : {ibpfMono10, ibpfMono12, ibpfMono14, ibpfMono16}) {
    if (FindPixelFormat(deep)->bitDepth == info.bitDepth) return deep;
  }
  return ibpfMono8;
}

// Channel 0, 1, 2 is R, G, B or Y, U, V; channel 3 is the fourth byte of RGBx888Packed. For formats
// whose samples are bytes or words at even distances: not for 4:1:1 or BGR101010Packed_V2.
inline ChannelPlace PlaceOf(const Image& image, int channel) {
  const int chromaWidth = image.width / 2;
  if (image.Info().planar) {
    const bool subsampled = image.format == ibpfYUV422Planar && channel > 0;
    return {.plane = channel, .width = subsampled ? chromaWidth : image.width};
  }
  if (IsPackedYUV422(image.format)) {
    const int luma = IsLumaFirst(image) ? 0 : 1;
    if (channel == 0) return {.position = luma, .stride = 2, .width = image.width};
    return {.position = 2 * channel - 1 - luma, .stride = 4, .width = chromaWidth};
  }
  return {.position = channel < 3 ? ChannelOrderOf(image)[channel] : channel,
          .stride = image.format == ibpfRGBx888Packed ? 4 : 3,
          .width = image.width};
}

}  // namespace qx
