// A way of dividing the board's capture memory into blocks. The memory belongs to the board; a pool
// only keeps the books. Any thread may call it; its lock is innermost.
#pragma once

#include <cstdint>
#include <mutex>

namespace qx {

struct MemoryRegion {
  std::uint8_t* base = nullptr;
  std::uint32_t size = 0;
};

struct PoolUsage {
  std::uint32_t bytes = 0;
  std::uint32_t blocks = 0;

  bool operator==(const PoolUsage&) const = default;
};

class CMemPool {
 public:
  using Handle = std::uint32_t;
  struct Block {
    Handle handle = 0;
    MemoryRegion memory;
  };

  virtual ~CMemPool() = default;

  // Raises an EBuffer, and changes nothing, when there is no such block.
  virtual Block Allocate(std::uint32_t size) = 0;
  // Freeing a block twice does no harm.
  virtual void Free(Handle handle) = 0;
  // Whether there is room for one more image.
  virtual bool CanAllocate() const = 0;
  virtual bool IsRingPool() const = 0;

  PoolUsage Usage() const {
    const std::lock_guard lock(mutex_);
    return usage_;
  }

 protected:
  mutable std::mutex mutex_;  // also guards the state of the derived pools
  MemoryRegion region_;
  PoolUsage usage_;
};

}  // namespace qx
