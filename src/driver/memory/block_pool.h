// The pool of equal blocks, which may be freed in any order: an image can stay in its block for as
// long as the application needs it.
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "driver/memory/mem_pool.h"

namespace qx {

class CMemBlockPool final : public CMemPool {
 public:
  // The number of blocks; nothing when one is in use or `blockSize` is not positive.
  std::optional<int> Configure(MemoryRegion region, int blockSize);

  // Hands out the block that has been free the longest.
  Block Allocate(std::uint32_t size) override;
  // Throws std::out_of_range for a block that the pool does not have.
  void Free(Handle handle) override;
  bool CanAllocate() const override;
  bool IsRingPool() const override { return false; }

 private:
  std::uint32_t blockSize_ = 0;
  std::deque<Handle> freeBlocks_;
  std::vector<bool> isFree_;  // by handle, which is the block's index
};

}  // namespace qx
