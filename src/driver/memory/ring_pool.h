// The pool that hands out blocks of any size one behind the other, and starts again at the front
// when it reaches the end. Room is regained oldest block first, so images must not stay in it.
#pragma once

#include <deque>
#include <optional>

#include "driver/memory/mem_pool.h"

namespace qx {

class CRingPool final : public CMemPool {
 public:
  // Only while no block is in use.
  void Configure(MemoryRegion region);

  Block Allocate(std::uint32_t size) override;
  // A block freed ahead of older ones counts as used until they are free too.
  void Free(Handle handle) override;
  // For a block as large as the last one.
  bool CanAllocate() const override;
  bool IsRingPool() const override { return true; }

 private:
  struct Cursor {
    std::uint32_t head = 0;  // where the newest block ends
    std::uint32_t tail = 0;  // where the block retired last ends
    int laps = 0;            // 1 while the head has wrapped and the tail has not
  };
  struct Record {
    std::uint32_t offset;
    std::uint32_t size;
    bool freed;
  };

  // The cursor behind a further block, if that fits.
  std::optional<Cursor> Advanced(std::uint32_t size) const;
  void RetireOldest();

  Cursor cursor_;
  std::deque<Record> records_;  // oldest first; their handles are consecutive
  Handle oldestHandle_ = 0;
  std::uint32_t lastSize_ = 0;
};

}  // namespace qx
