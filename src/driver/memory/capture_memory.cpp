/*
 * Routes each request for capture memory to the one active pool and decides when the other may
 * take over. Blocks go back straight to their pool without this lock, which can only lower its
 * usage.
 */
#include "driver/memory/capture_memory.h"

#include "runtime/exceptions.h"

namespace qx {

void CaptureMemory::SetRegion(MemoryRegion region) {
  const std::lock_guard lock(mutex_);
  region_ = region;
}

std::uint32_t CaptureMemory::Size() const {
  const std::lock_guard lock(mutex_);
  return region_.size;
}

bool CaptureMemory::CanSwitch() const {
  // The caller holds `mutex_`. The first pool may start even with an empty region; later switches
  // need a region and no bytes in use.
  return !active_ || (active_->Usage().bytes == 0 && region_.size > 0);
}

void CaptureMemory::UseRingPool() {
  const std::lock_guard lock(mutex_);
  if (!CanSwitch()) return;
  ringPool_.Configure(region_);
  active_ = &ringPool_;
}

std::optional<int> CaptureMemory::UseBlockPool(int blockSize) {
  const std::lock_guard lock(mutex_);
  if (!CanSwitch()) return std::nullopt;
  const std::optional<int> blockCount = blockPool_.Configure(region_, blockSize);
  // A refused block size leaves the former pool active.
  if (blockCount) active_ = &blockPool_;
  return blockCount;
}

CaptureMemory::Loan CaptureMemory::Take(std::uint32_t size) {
  const std::lock_guard lock(mutex_);
  if (!active_) throw ENoBufferAvailable();
  // Allocating under the lock keeps a switch from coming between choosing the pool and taking its
  // block.
  return {active_, active_->Allocate(size)};
}

bool CaptureMemory::CanAllocate() const {
  const std::lock_guard lock(mutex_);
  return !active_ || active_->CanAllocate();
}

PoolUsage CaptureMemory::Usage() const {
  const std::lock_guard lock(mutex_);
  return active_ ? active_->Usage() : PoolUsage{};
}

bool CaptureMemory::HasActivePool() const {
  const std::lock_guard lock(mutex_);
  return active_ != nullptr;
}

}  // namespace qx
