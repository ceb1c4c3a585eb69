// The source of all heap buffers' blocks. Most such buffers are deleted after every frame; taking
// their memory from the system each time would cost a page fault for every page of every image.
// Any thread may call it; its lock is innermost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "primitives/memory.h"

namespace qx {

class HeapCache {
 public:
  // Beyond either of these the blocks that were asked for longest ago go back to the system.
  static constexpr std::size_t kMaxBlocks = 32;
  static constexpr std::size_t kMaxBytes = std::size_t{1} << 30;
  // So does a block whose size suited none of this many calls of Take.
  static constexpr std::uint64_t kMaxIdleTakes = 128;

  struct Block {
    AlignedBytes bytes;
    std::size_t size = 0;
  };

  HeapCache() { spares_.reserve(kMaxBlocks + 1); }

  // At least `size` bytes, with any contents. Raises ENoBufferAvailable when the system has none.
  Block Take(std::size_t size);
  // An empty block is ignored.
  void GiveBack(Block block) noexcept;

  std::size_t CachedBytes() const;

 private:
  struct Spare {
    Block block;
    std::uint64_t lastWanted;  // as `takes_` then was
  };

  Block TakeSpare(std::size_t size);
  std::size_t SpareBytes() const;

  mutable std::mutex mutex_;
  std::vector<Spare> spares_;  // the one given back last comes last
  std::uint64_t takes_ = 0;
};

}  // namespace qx
