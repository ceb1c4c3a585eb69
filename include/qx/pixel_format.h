// The pixel formats, and the one table of facts about them.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace qx {

// In memory the packed formats named "RGB..." hold blue first and those named "BGR..." red first.
// The planar ones hold red in plane 0.
enum TImageBufferPixelFormat : int {
  ibpfAuto = -1,
  ibpfRaw = 0,
  ibpfMono8 = 1,
  ibpfMono16 = 2,
  ibpfRGBx888Packed = 3,
  ibpfYUV422Packed = 4,
  ibpfRGBx888Planar = 5,
  ibpfMono10 = 6,
  ibpfMono12 = 7,
  ibpfMono14 = 8,
  ibpfRGB888Packed = 9,
  ibpfYUV444Planar = 10,
  ibpfMono32 = 11,
  ibpfYUV422Planar = 12,
  ibpfRGB101010Packed = 13,
  ibpfRGB121212Packed = 14,
  ibpfRGB141414Packed = 15,
  ibpfRGB161616Packed = 16,
  ibpfYUV422_UYVYPacked = 17,
  ibpfMono12Packed_V2 = 18,
  ibpfYUV422_10Packed = 20,
  ibpfYUV422_UYVY_10Packed = 21,
  ibpfBGR888Packed = 22,
  ibpfBGR101010Packed_V2 = 23,
  ibpfYUV444_UYVPacked = 24,
  ibpfYUV444_UYV_10Packed = 25,
  ibpfYUV444Packed = 26,
  ibpfYUV444_10Packed = 27,
  ibpfMono12Packed_V1 = 28,
  ibpfYUV411_UYYVYY_Packed = 29,
  ibpfRGB888Planar = 30,
};

// The colours of the first two pixels of a mosaic's first line.
enum TBayerMosaicParity : int { bmpUndefined = -1, bmpGR = 0, bmpRG = 1, bmpBG = 2, bmpGB = 3 };

// The parity of a mosaic after its lines, its columns or both have changed phase: an image mirrored
// at an even length, or an area cut out at an odd offset. Bit 0 of a parity is the phase of the
// columns, bit 1 that of the lines.
constexpr int AdjustBayerParity(int parity, bool topDown, bool leftRight) {
  if (!topDown && !leftRight) return parity;
  if (parity < bmpGR || parity > bmpGB) return bmpUndefined;
  return parity ^ (leftRight ? 1 : 0) ^ (topDown ? 2 : 0);
}

struct PixelFormatInfo {
  enum Model { kMono, kRGB, kYUV };

  TImageBufferPixelFormat format;
  const char* name;  // with the prefix "ibpf"
  Model model;
  bool planar;                    // each channel lies in a plane of its own, in whole samples
  int bitDepth;                   // significant bits per channel
  int bytesPerPixel;              // as published
  int storedBits;                 // per pixel, over all planes: what an image takes in memory
  std::array<int, 3> pixelPitch;  // bytes between two samples of a channel, as published
  std::string_view channels;      // a letter per channel, as published; empty for mono

  constexpr const char* StrippedName() const { return name + std::string_view("ibpf").size(); }
  constexpr int ChannelCount() const { return model == kMono ? 1 : 3; }
  constexpr bool HasColourPlanes() const { return planar && model != kMono; }
};

// Every format that an image can have; Auto and Raw only express a wish.
inline constexpr auto kPixelFormats = [] {
  using enum PixelFormatInfo::Model;
  // clang-format off
  return std::to_array<PixelFormatInfo>({
  {ibpfMono8,                "ibpfMono8",                kMono, true,   8, 1,  8, {1, 1, 1}, ""},
  {ibpfMono16,               "ibpfMono16",               kMono, true,  16, 2, 16, {2, 2, 2}, ""},
  {ibpfRGBx888Packed,        "ibpfRGBx888Packed",        kRGB,  false,  8, 4, 32, {4, 4, 4}, "RGB"},
  {ibpfYUV422Packed,         "ibpfYUV422Packed",         kYUV,  false,  8, 2, 16, {2, 4, 4}, "YUV"},
  {ibpfRGBx888Planar,        "ibpfRGBx888Planar",        kRGB,  true,   8, 3, 32, {1, 1, 1}, "RGB"},
  {ibpfMono10,               "ibpfMono10",               kMono, true,  10, 2, 16, {2, 2, 2}, ""},
  {ibpfMono12,               "ibpfMono12",               kMono, true,  12, 2, 16, {2, 2, 2}, ""},
  {ibpfMono14,               "ibpfMono14",               kMono, true,  14, 2, 16, {2, 2, 2}, ""},
  {ibpfRGB888Packed,         "ibpfRGB888Packed",         kRGB,  false,  8, 3, 24, {3, 3, 3}, "RGB"},
  {ibpfYUV444Planar,         "ibpfYUV444Planar",         kYUV,  true,   8, 3, 24, {1, 1, 1}, "YUV"},
  {ibpfMono32,               "ibpfMono32",               kMono, true,  32, 4, 32, {4, 4, 4}, ""},
  {ibpfYUV422Planar,         "ibpfYUV422Planar",         kYUV,  true,   8, 2, 16, {1, 1, 1}, "YUV"},
  {ibpfRGB101010Packed,      "ibpfRGB101010Packed",      kRGB,  false, 10, 6, 48, {6, 6, 6}, "RGB"},
  {ibpfRGB121212Packed,      "ibpfRGB121212Packed",      kRGB,  false, 12, 6, 48, {6, 6, 6}, "RGB"},
  {ibpfRGB141414Packed,      "ibpfRGB141414Packed",      kRGB,  false, 14, 6, 48, {6, 6, 6}, "RGB"},
  {ibpfRGB161616Packed,      "ibpfRGB161616Packed",      kRGB,  false, 16, 6, 48, {6, 6, 6}, "RGB"},
  {ibpfYUV422_UYVYPacked,    "ibpfYUV422_UYVYPacked",    kYUV,  false,  8, 2, 16, {4, 2, 4}, "UYV"},
  {ibpfMono12Packed_V2,      "ibpfMono12Packed_V2",      kMono, false, 12, 2, 12, {2, 2, 2}, ""},
  {ibpfYUV422_10Packed,      "ibpfYUV422_10Packed",      kYUV,  false, 10, 4, 32, {4, 8, 8}, "YUV"},
  {ibpfYUV422_UYVY_10Packed, "ibpfYUV422_UYVY_10Packed", kYUV,  false, 10, 4, 32, {8, 4, 8}, "UYV"},
  {ibpfBGR888Packed,         "ibpfBGR888Packed",         kRGB,  false,  8, 3, 24, {3, 3, 3}, "BGR"},
  {ibpfBGR101010Packed_V2,   "ibpfBGR101010Packed_V2",   kRGB,  false, 10, 4, 32, {4, 4, 4}, "BGR"},
  {ibpfYUV444_UYVPacked,     "ibpfYUV444_UYVPacked",     kYUV,  false,  8, 3, 24, {3, 3, 3}, "UYV"},
  {ibpfYUV444_UYV_10Packed,  "ibpfYUV444_UYV_10Packed",  kYUV,  false, 10, 6, 48, {6, 6, 6}, "UYV"},
  {ibpfYUV444Packed,         "ibpfYUV444Packed",         kYUV,  false,  8, 3, 24, {3, 3, 3}, "YUV"},
  {ibpfYUV444_10Packed,      "ibpfYUV444_10Packed",      kYUV,  false, 10, 6, 48, {6, 6, 6}, "YUV"},
  {ibpfMono12Packed_V1,      "ibpfMono12Packed_V1",      kMono, false, 12, 2, 12, {2, 2, 2}, ""},
  {ibpfYUV411_UYYVYY_Packed, "ibpfYUV411_UYYVYY_Packed", kYUV,  false,  8, 2, 12, {6, 1, 6}, "UYV"},
  {ibpfRGB888Planar,         "ibpfRGB888Planar",         kRGB,  true,   8, 3, 24, {1, 1, 1}, "RGB"},
  });
  // clang-format on
}();

// Null for Auto, Raw and every number that is no format.
constexpr const PixelFormatInfo* FindPixelFormat(int format) {
  // The table is in the order of the numbers, which skip 19.
  const auto row = static_cast<std::size_t>(format < 19 ? format : format - 1) - 1;
  return row < kPixelFormats.size() && kPixelFormats[row].format == format ? &kPixelFormats[row]
                                                                           : nullptr;
}

}  // namespace qx
