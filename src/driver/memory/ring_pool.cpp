/*
 * Keeps blocks in a ring over one memory region. Allocate asks Advanced for the cursor behind the
 * new block and takes it over once both checks have passed; Free marks a block and lets
 * RetireOldest move the tail. Advanced and RetireOldest expect the caller to hold the lock.
 */
#include "driver/memory/ring_pool.h"

#include "runtime/exceptions.h"
#include "runtime/text.h"

namespace qx {

void CRingPool::Configure(MemoryRegion region) {
  const std::lock_guard lock(mutex_);
  region_ = region;
}

std::optional<CRingPool::Cursor> CRingPool::Advanced(std::uint32_t size) const {
  Cursor next = cursor_;
  // A block that would reach the region's end starts at the front. With 100 bytes, head 80 and
  // tail 30, a block of 25 wraps to 0..25 and fits, while one of 35 would run past the tail. Equal
  // head and tail on the same lap mean an empty ring, which restarts without a lap.
  if (std::uint64_t{next.head} + size >= region_.size) {
    if (next.head == next.tail) {
      next.tail = 0;
    } else {
      ++next.laps;
    }
    next.head = 0;
  }
  next.head += size;
  const bool fits = next.laps == 0 || (next.laps == 1 && next.head <= next.tail);
  return fits ? std::optional{next} : std::nullopt;
}

CMemPool::Block CRingPool::Allocate(std::uint32_t size) {
  const std::lock_guard lock(mutex_);
  const std::optional<Cursor> next = Advanced(size);
  if (!next) throw ENoBufferAvailable();
  // An empty ring lets even a block larger than the region past Advanced, so it is caught here.
  // The sum is 64 bits wide so that it cannot wrap.
  if (std::uint64_t{usage_.bytes} + size > region_.size) {
    throw EInternalMemBlock(sprintfToString(
        "Internal buffer queue error. Current amount of memory used: %zu, requested block size: "
        "%zu, total memory pool size: %zu",
        std::size_t{usage_.bytes}, std::size_t{size}, std::size_t{region_.size}));
  }
  const std::uint32_t offset = next->head - size;
  const Block block{oldestHandle_ + usage_.blocks, {region_.base + offset, size}};
  records_.push_back({.offset = offset, .size = size, .freed = false});
  cursor_ = *next;
  usage_.bytes += size;
  ++usage_.blocks;
  lastSize_ = size;
  return block;
}

void CRingPool::Free(Handle handle) {
  const std::lock_guard lock(mutex_);
  const Handle position = handle - oldestHandle_;  // also right once the handles have wrapped
  // Also ignores handles already retired, whose difference wraps to a huge number.
  if (position >= records_.size()) return;
  records_[position].freed = true;
  while (!records_.empty() && records_.front().freed) RetireOldest();
}

void CRingPool::RetireOldest() {
  const Record& oldest = records_.front();
  usage_.bytes -= oldest.size;
  --usage_.blocks;
  cursor_.tail = oldest.offset + oldest.size;
  if (cursor_.tail <= cursor_.head) cursor_.laps = 0;
  records_.pop_front();
  ++oldestHandle_;
}

bool CRingPool::CanAllocate() const {
  const std::lock_guard lock(mutex_);
  return Advanced(lastSize_).has_value();
}

}  // namespace qx
