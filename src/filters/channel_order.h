// Settings count a colour image's channels as red, green, blue or Y, U, V. This says where a format
// keeps them.
#pragma once

#include <array>

#include "qx/pixel_format.h"

namespace qx {

using ChannelOrder = std::array<int, 3>;

// The channel in each plane, or at each place of a packed pixel. For 4:2:2, in the order in which
// they first occur.
constexpr ChannelOrder ChannelsInMemory(const PixelFormatInfo& info) {
  if (info.channels == "RGB" && !info.planar) return {2, 1, 0};
  if (info.channels == "UYV") return {1, 0, 2};
  return {0, 1, 2};
}

// How many samples a pixel takes in a line: 2 in packed 4:2:2. Not for formats that pack bits.
constexpr int SamplesPerPixel(const PixelFormatInfo& info) {
  return info.planar ? 1 : info.storedBits / (info.bitDepth > 8 ? 16 : 8);
}

}  // namespace qx
