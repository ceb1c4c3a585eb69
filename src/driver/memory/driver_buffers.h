// The two kinds of buffer whose memory the driver provides. Neither may outlive its source.
#pragma once

#include "driver/memory/buffer.h"
#include "driver/memory/capture_memory.h"
#include "driver/memory/heap_cache.h"

namespace qx {

// A block of the heap.
class CPoolBuffer final : public CBuffer {
 public:
  explicit CPoolBuffer(HeapCache& source) : source_(source) {}
  ~CPoolBuffer() override { Free(); }

 private:
  Block Allocate(std::uint32_t size) override;
  void Free();

  HeapCache& source_;
  HeapCache::Block held_;
};

// A block of the capture memory. Each block comes from the pool that is active at that moment, so a
// buffer without one is tied to no pool.
class CMemBlockBuffer final : public CBuffer {
 public:
  CMemBlockBuffer(CaptureMemory& source, std::uint32_t alignment, std::uintptr_t alignmentOffset)
      : CBuffer(alignment, alignmentOffset), source_(source) {}
  ~CMemBlockBuffer() override { Free(); }

  bool IsFromRingPool() const override { return held_.pool && held_.pool->IsRingPool(); }

 private:
  Block Allocate(std::uint32_t size) override;
  void Free();

  CaptureMemory& source_;
  CaptureMemory::Loan held_;
};

}  // namespace qx
