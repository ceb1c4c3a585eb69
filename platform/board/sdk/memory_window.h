// A board's capture memory: whole pages, resident from the start.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx::board {

class MemoryWindow {
 public:
  explicit MemoryWindow(std::uint32_t length);  // throws a BoardError
  MemoryWindow(const MemoryWindow&) = delete;
  MemoryWindow& operator=(const MemoryWindow&) = delete;
  ~MemoryWindow();

  std::byte* Base() const { return static_cast<std::byte*>(base_); }

 private:
  std::uint32_t length_;
  void* base_;
};

}  // namespace qx::board
