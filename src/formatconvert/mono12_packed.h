// Access to single pixels of the two Mono12Packed formats.
//
// An image is one run of pixels without line padding, two pixels in three bytes. `data` is the
// start of the image and `index` is y * width + x. A writer keeps the other pixel's half of the
// middle byte, so two threads must not write the two pixels of one pair.
//
//          byte 0         byte 1, low half   byte 1, high half   byte 2
//   V1     P0 bits 0-7    P0 bits 8-11       P1 bits 0-3         P1 bits 4-11
//   V2     P0 bits 4-11   P0 bits 0-3        P1 bits 0-3         P1 bits 4-11
#pragma once

#include <cstdint>

namespace qx {

using Mono12PackedReader = std::uint16_t (*)(const std::uint8_t* data, std::int64_t index);
using Mono12PackedWriter = void (*)(std::uint8_t* data, std::int64_t index, std::uint32_t value);

// The byte in which a pixel starts.
constexpr std::int64_t Mono12PackedOffset(std::int64_t index) { return index + (index >> 1); }

constexpr std::uint16_t ReadMono12Packed_V1(const std::uint8_t* data, std::int64_t index) {
  const std::uint8_t* bytes = data + Mono12PackedOffset(index);
  return index & 1 ? bytes[0] >> 4 | bytes[1] << 4 : bytes[0] | (bytes[1] & 0x0F) << 8;
}

constexpr std::uint16_t ReadMono12Packed_V2(const std::uint8_t* data, std::int64_t index) {
  if (index & 1) return ReadMono12Packed_V1(data, index);
  const std::uint8_t* bytes = data + Mono12PackedOffset(index);
  return bytes[0] << 4 | (bytes[1] & 0x0F);
}

// The writers store the low 12 bits of `value`.
constexpr void SetMono12PackedV1Pixel(std::uint8_t* data, std::int64_t index, std::uint32_t value) {
  std::uint8_t* bytes = data + Mono12PackedOffset(index);
  if (index & 1) {
    bytes[0] = (bytes[0] & 0x0F) | (value << 4 & 0xF0);
    bytes[1] = value >> 4 & 0xFF;
  } else {
    bytes[0] = value & 0xFF;
    bytes[1] = (bytes[1] & 0xF0) | (value >> 8 & 0x0F);
  }
}

constexpr void SetMono12PackedV2Pixel(std::uint8_t* data, std::int64_t index, std::uint32_t value) {
  if (index & 1) return SetMono12PackedV1Pixel(data, index, value);
  std::uint8_t* bytes = data + Mono12PackedOffset(index);
  bytes[0] = value >> 4 & 0xFF;
  bytes[1] = (bytes[1] & 0xF0) | (value & 0x0F);
}

}  // namespace qx
