// The bytes of a board's non-volatile user data, and the entries they stand for. Pure functions.
//
// Numbers are little-endian. Version 1, which is only read:
//   u32 magic, u16 payload length, u16 byte checksum of the payload
//   per slot:   u8 length, data (length 0: an empty slot)
// Version 2:
//   u32 magic, u32 payload length, u32 CRC-32 of the payload
//   per entry:  u8 length, name; u16 length, data; u8 access; if protected u8 length, password
//   then zeros; an access of 0 ends the table
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "qx/user_data_access.h"

namespace qx {

struct UserDataRecord {
  std::string name;
  std::vector<std::uint8_t> data;
  std::string password;  // stored only with kAccessPassword
  int access = kAccessReadWrite;

  bool operator==(const UserDataRecord&) const = default;
};

// ---- Reading ----

struct ChecksumFailure {
  int version = 0;
  std::uint32_t stored = 0;
  std::optional<std::uint32_t> computed;  // nothing: the payload would end beyond the block
};

struct UserDataContents {
  std::vector<UserDataRecord> records;
  std::optional<ChecksumFailure> failure;  // then there are no records
};

// Never reads outside the block. One of no known format is empty, as erased memory is. An entry
// that crosses the payload's end ends the table.
UserDataContents DecodeUserData(std::span<const std::uint8_t> block);

// ---- Writing ----

inline constexpr std::size_t kUserDataHeaderSize = 12;

// The first record that does not fit.
struct UserDataOverflow {
  std::size_t record;
  std::size_t needed;
  std::size_t available;
};

// The bytes that a record takes beyond its name, data and password.
constexpr std::size_t UserDataOverhead(int access) { return access & kAccessPassword ? 5 : 4; }

// A version-2 block of `size` bytes, at least kUserDataHeaderSize. A field is cut to the longest
// that its length can express.
std::variant<std::vector<std::uint8_t>, UserDataOverflow> EncodeUserData(
    std::span<const UserDataRecord> records, std::size_t size);

}  // namespace qx
