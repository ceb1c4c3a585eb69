#include "driver/memory/heap_cache.h"

#include <algorithm>
#include <utility>

#include "runtime/exceptions.h"

namespace qx {
namespace {

// A block may be an eighth too large, so that a slowly shrinking window needs no new ones.
bool Suits(const HeapCache::Block& block, std::size_t size) {
  return block.size >= size && block.size - size <= size / 8;
}

}  // namespace

HeapCache::Block HeapCache::Take(std::size_t size) {
  Block block = TakeSpare(size);
  if (!block.bytes) block = {AllocateAligned(size), size};
  if (!block.bytes) throw ENoBufferAvailable();
  return block;
}

HeapCache::Block HeapCache::TakeSpare(std::size_t size) {
  const std::lock_guard lock(mutex_);
  ++takes_;
  // All that suit stay, since the next burst of requests will need them. The one given back last is
  // taken: it is the likeliest to be in the processor's cache.
  Spare* newest = nullptr;
  for (Spare& spare : spares_) {
    if (!Suits(spare.block, size)) continue;
    spare.lastWanted = takes_;
    newest = &spare;
  }
  Block block = newest ? std::move(newest->block) : Block{};
  std::erase_if(spares_, [&](const Spare& spare) {
    return !spare.block.bytes || takes_ - spare.lastWanted >= kMaxIdleTakes;
  });
  return block;
}

void HeapCache::GiveBack(Block block) noexcept {
  if (!block.bytes) return;
  const std::lock_guard lock(mutex_);
  spares_.push_back({std::move(block), takes_});
  while (spares_.size() > kMaxBlocks || SpareBytes() > kMaxBytes) {
    spares_.erase(std::ranges::min_element(spares_, {}, &Spare::lastWanted));
  }
}

std::size_t HeapCache::CachedBytes() const {
  const std::lock_guard lock(mutex_);
  return SpareBytes();
}

std::size_t HeapCache::SpareBytes() const {
  std::size_t bytes = 0;
  for (const Spare& spare : spares_) bytes += spare.block.size;
  return bytes;
}

}  // namespace qx
