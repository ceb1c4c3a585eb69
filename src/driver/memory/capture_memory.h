// The board's capture memory and the two pools that can manage it. Both cover the same bytes, so
// one lock keeps a switch between them apart from every taking of a block. Under it only a pool's
// lock is taken. Any thread may call it.
#pragma once

#include <mutex>
#include <optional>

#include "driver/memory/block_pool.h"
#include "driver/memory/ring_pool.h"

namespace qx {

class CaptureMemory {
 public:
  // A block, and the pool to which it must be given back.
  struct Loan {
    CMemPool* pool = nullptr;
    CMemPool::Block block;
  };

  // Takes effect when a pool is next made active.
  void SetRegion(MemoryRegion region);
  std::uint32_t Size() const;

  // These change nothing while a block is in use. The second gives its number of blocks if it did.
  void UseRingPool();
  std::optional<int> UseBlockPool(int blockSize);

  // From the active pool. Raises an EBuffer when it has no such block, or there is none.
  Loan Take(std::uint32_t size);
  // Also true while no pool is active.
  bool CanAllocate() const;
  PoolUsage Usage() const;
  // Once true, it stays so.
  bool HasActivePool() const;

 private:
  bool CanSwitch() const;

  mutable std::mutex mutex_;
  MemoryRegion region_;
  CRingPool ringPool_;
  CMemBlockPool blockPool_;
  CMemPool* active_ = nullptr;
};

}  // namespace qx
