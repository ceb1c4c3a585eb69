// The checksums of the two user-data formats.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace qx {

// The sum of the bytes at even offsets plus that of those at odd ones. Each wraps at 16 bits, and a
// last byte without a partner is added to neither but to the result.
constexpr std::uint32_t computeByteChecksum(std::span<const std::uint8_t> data) {
  std::array<std::uint16_t, 2> sums{};
  const std::size_t paired = data.size() - data.size() % 2;
  for (std::size_t i = 0; i < paired; ++i) sums[i % 2] += data[i];
  return sums[0] + sums[1] + (paired < data.size() ? data.back() : 0);
}

// The CRC-32 of IEEE 802.3.
class Crc32Table {
 public:
  constexpr Crc32Table() {
    for (std::uint32_t byte = 0; byte < table_.size(); ++byte) {
      std::uint32_t value = byte;
      for (int bit = 0; bit < 8; ++bit) value = value >> 1 ^ (value & 1 ? kPolynomial : 0);
      table_[byte] = value;
    }
  }

  constexpr std::uint32_t Calculate(std::span<const std::uint8_t> data) const {
    std::uint32_t crc = 0xFFFFFFFF;
    for (const std::uint8_t byte : data) crc = crc >> 8 ^ table_[(crc ^ byte) & 0xFF];
    return ~crc;
  }

 private:
  static constexpr std::uint32_t kPolynomial = 0xEDB88320;

  std::array<std::uint32_t, 256> table_{};
};

}  // namespace qx
