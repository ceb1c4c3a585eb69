// Moves the fields of stored records in and out of their bytes, in which nothing is aligned.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace qx {

static_assert(std::endian::native == std::endian::little, "records are little-endian");

using RecordBytes = std::span<const std::uint8_t>;

// Nothing if the bytes are too few.
template <typename Header>
std::optional<Header> ReadHeader(RecordBytes bytes) {
  if (bytes.size() < sizeof(Header)) return std::nullopt;
  Header header;
  std::memcpy(&header, bytes.data(), sizeof header);
  return header;
}

// Value `index` of an array that is known to have it.
template <typename Value>
Value ReadElement(RecordBytes bytes, std::size_t index) {
  Value value;
  std::memcpy(&value, &bytes[index * sizeof value], sizeof value);
  return value;
}

template <typename Header, typename Value>
std::vector<std::uint8_t> JoinRecord(const Header& header, std::span<const Value> values) {
  std::vector<std::uint8_t> bytes(sizeof header + values.size_bytes());
  std::memcpy(bytes.data(), &header, sizeof header);
  if (!values.empty()) std::memcpy(&bytes[sizeof header], values.data(), values.size_bytes());
  return bytes;
}

}  // namespace qx
