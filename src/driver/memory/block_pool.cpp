/*
 * Cuts one region into equal blocks and lends them out first in, first out. The queue of free
 * handles sets the order and a flag for each block catches double frees; both change together
 * under the lock.
 */
#include "driver/memory/block_pool.h"

#include <numeric>

#include "driver/memory/buffer.h"
#include "runtime/exceptions.h"
#include "runtime/text.h"

namespace qx {

std::optional<int> CMemBlockPool::Configure(MemoryRegion region, int blockSize) {
  const std::lock_guard lock(mutex_);
  if (usage_.blocks != 0 || blockSize <= 0) return std::nullopt;
  region_ = region;
  blockSize_ = blockSize;
  // Bytes left over at the end go unused: 10000 bytes in blocks of 3000 give 3 blocks.
  const std::uint32_t count = region.size / blockSize_;
  isFree_.assign(count, true);
  freeBlocks_.resize(count);
  std::iota(freeBlocks_.begin(), freeBlocks_.end(), Handle{0});
  return static_cast<int>(count);
}

CMemPool::Block CMemBlockPool::Allocate(std::uint32_t size) {
  const std::lock_guard lock(mutex_);
  // Each check comes before the first change, so a call that raises leaves queue, flags and usage
  // as they were.
  if (size > blockSize_) ThrowMaxBufferSizeExceeded(size, blockSize_);
  if (freeBlocks_.empty()) throw ENoBufferAvailable();
  const Handle index = freeBlocks_.front();
  if (!isFree_[index]) {
    throw EInternalMemBlock(
        sprintfToString("Internal buffer queue error. Current buffer %zu is marked as 'in use'",
                        std::size_t{index}));
  }
  freeBlocks_.pop_front();
  isFree_[index] = false;
  usage_.bytes += blockSize_;
  ++usage_.blocks;
  return {index, {region_.base + std::size_t{blockSize_} * index, blockSize_}};
}

void CMemBlockPool::Free(Handle handle) {
  const std::lock_guard lock(mutex_);
  // Without this test a second free would queue the block twice, and two images could share it.
  if (isFree_.at(handle)) return;
  freeBlocks_.push_back(handle);
  isFree_[handle] = true;
  usage_.bytes -= blockSize_;
  --usage_.blocks;
}

bool CMemBlockPool::CanAllocate() const {
  const std::lock_guard lock(mutex_);
  return !freeBlocks_.empty();
}

}  // namespace qx
