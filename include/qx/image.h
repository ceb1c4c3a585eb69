// A non-owning description of a whole image in memory: its format, its size and where its planes
// lie. Routines that work on several formats take this; kernels take the views it hands out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "qx/image_view.h"
#include "qx/pixel_format.h"

namespace qx {

// Bytes per line of a channel in an image without padding. Rounds down.
constexpr std::int64_t DefaultLinePitch(const PixelFormatInfo& info, std::int64_t width,
                                        int channel) {
  if (!info.HasColourPlanes()) return width * info.storedBits / 8;
  return info.format == ibpfYUV422Planar && channel > 0 ? width / 2 : width;
}

// Bytes from the start of the data to a channel's plane; 0 where all channels share one.
constexpr std::int64_t PlaneOffset(const PixelFormatInfo& info, std::int64_t pixels, int channel) {
  if (!info.HasColourPlanes()) return 0;
  return info.format == ibpfYUV422Planar && channel == 2 ? 3 * pixels / 2 : channel * pixels;
}

// Bytes of an image without padding. Rounds up.
constexpr std::int64_t DataSize(const PixelFormatInfo& info, std::int64_t pixels) {
  return (pixels * info.storedBits + 7) / 8;
}

struct Image {
  TImageBufferPixelFormat format = ibpfRaw;
  int width = 0;
  int height = 0;
  std::array<std::uint8_t*, 3> planes{};    // per channel; all the same in a packed image
  std::array<std::ptrdiff_t, 3> pitches{};  // per channel, in bytes

  // An image without padding in `data`, which holds at least DataSize() bytes.
  static Image In(void* data, TImageBufferPixelFormat format, int width, int height) {
    Image image{format, width, height};
    for (int channel = 0; channel < 3; ++channel) {
      image.planes[channel] = static_cast<std::uint8_t*>(data) +
                              PlaneOffset(image.Info(), std::int64_t{width} * height, channel);
      image.pitches[channel] = DefaultLinePitch(image.Info(), width, channel);
    }
    return image;
  }

  const PixelFormatInfo& Info() const { return *FindPixelFormat(format); }

  // The view has the image's width, also for a subsampled plane.
  template <typename Sample = std::uint8_t>
  ImageView<Sample> Plane(int channel = 0) const {
    return {reinterpret_cast<Sample*>(planes[channel]), pitches[channel], width, height};
  }

  // `count` whole lines from line `first` on. Not for Mono12Packed at an odd width, whose lines do
  // not start on whole bytes.
  Image Lines(int first, int count) const {
    Image part = *this;
    part.height = count;
    for (int channel = 0; channel < 3; ++channel) part.planes[channel] += first * pitches[channel];
    return part;
  }
};

}  // namespace qx
