// A board's user EEPROM: a file below QX_HOME, which all processes see. Any thread may call.
#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace qx::board {

class UserEeprom {
 public:
  explicit UserEeprom(std::string serial) : serial_(std::move(serial)) {}

  // Both throw a BoardError. Read returns all bytes; those never written are 0xFF. A write of no
  // bytes changes nothing, and fails as a read would.
  std::string Read() const;
  void Write(std::size_t offset, std::string_view bytes);

 private:
  std::filesystem::path File() const;

  const std::string serial_;
  std::mutex writeMutex_;
};

}  // namespace qx::board
