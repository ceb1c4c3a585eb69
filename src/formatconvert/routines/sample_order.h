// Where the channels of a packed pixel lie, and what a sample of a given depth can hold.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "qx/image.h"

namespace qx {

// The positions of R, G and B, or of Y, U and V, among a pixel's samples.
using ChannelOrder = std::array<int, 3>;

inline constexpr ChannelOrder kRedFirst = {0, 1, 2};
inline constexpr ChannelOrder kBlueFirst = {2, 1, 0};
inline constexpr ChannelOrder kLumaFirst = {0, 1, 2};
inline constexpr ChannelOrder kChromaFirst = {1, 0, 2};
inline constexpr ChannelOrder kGreyForAll = {0, 0, 0};

inline bool IsLumaFirst(const Image& yuv) { return yuv.Info().channels.front() == 'Y'; }

// Counts planes in a planar image, and first occurrences in packed 4:2:2. Each colour order is its
// own inverse, so it also names the channel at each position.
inline ChannelOrder ChannelOrderOf(const Image& image) {
  if (image.Info().model == PixelFormatInfo::kMono) return kGreyForAll;
  if (image.Info().model == PixelFormatInfo::kYUV) {
    return IsLumaFirst(image) ? kLumaFirst : kChromaFirst;
  }
  return image.format == ibpfBGR888Packed || image.Info().planar ? kRedFirst : kBlueFirst;
}

// How many samples a pixel takes in a line: 2 in packed 4:2:2. Not for formats that pack bits.
constexpr int SamplesPerPixel(const PixelFormatInfo& info) {
  return info.planar ? 1 : info.storedBits / (info.bitDepth > 8 ? 16 : 8);
}

inline constexpr std::uint8_t kNeutralChroma8 = 0x80;

// The chroma of a grey pixel, which is also the offset with which U and V are stored.
template <typename Sample>
Sample NeutralChroma(const Image& image) {
  const int shift = image.Info().bitDepth - 1;
  if (shift > std::numeric_limits<Sample>::digits) {
    throw std::invalid_argument("shift value too large for this data type");
  }
  return static_cast<Sample>(1 << shift);
}

template <typename Sample>
Sample MaxSample(const Image& image) {
  return static_cast<Sample>(2 * NeutralChroma<Sample>(image) - 1);
}

}  // namespace qx
