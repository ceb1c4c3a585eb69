// A delivered image: its bytes, which it does not own, and how they are laid out.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "qx/pixel_format.h"

namespace qx::host {

struct Picture {
  // All in bytes.
  struct Channel {
    int offset = 0;
    int pixelPitch = 0;
    int linePitch = 0;
  };

  // The bytes from the start of a line to the end of the image.
  std::span<const std::uint8_t> Line(int y, int channel = 0) const {
    const Channel& plane = channels[channel];
    return bytes.subspan(plane.offset + std::size_t(y) * plane.linePitch);
  }

  const char* FormatName() const {
    const PixelFormatInfo* info = FindPixelFormat(format);
    return info ? info->StrippedName() : "Raw";
  }

  TImageBufferPixelFormat format = ibpfRaw;
  int width = 0;
  int height = 0;
  int channelCount = 0;
  std::array<Channel, 4> channels;
  std::span<const std::uint8_t> bytes;
};

}  // namespace qx::host
