/*
 * Checks two pools that lend pieces of one 100-byte region, and a cache that reuses heap blocks.
 * The fixture gives the region to the ring at construction, while the block pool stays
 * unconfigured until a test cuts the region up with Configure. Pool blocks are compared by their
 * offset from the region's start, so the expected numbers are plain positions. The cache tests
 * need no region and compare addresses and cached totals instead.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <random>

#include "driver/memory/block_pool.h"
#include "driver/memory/heap_cache.h"
#include "driver/memory/ring_pool.h"
#include "runtime/exceptions.h"

namespace qx {
namespace {

using testing::StrEq;
using testing::ThrowsMessage;

class Pools : public testing::Test {
 protected:
  Pools() { ring_.Configure(region_); }
  long OffsetOf(const CMemPool::Block& block) const { return block.memory.base - region_.base; }

  // Must stay ahead of region_, whose initializer takes the address of this array.
  std::array<std::uint8_t, 100> memory_{};
  const MemoryRegion region_{memory_.data(), 100};
  CRingPool ring_;
  CMemBlockPool blocks_;
};

TEST_F(Pools, RingWrapsBeforeItsLastByteAndWaitsForTheOldestBlock) {
  const auto first = ring_.Allocate(40);
  EXPECT_TRUE(ring_.CanAllocate());
  EXPECT_EQ(OffsetOf(ring_.Allocate(40)), 40);
  EXPECT_FALSE(ring_.CanAllocate());
  // At offset 80 the block would end exactly on the last byte, so the ring turns back to 0, where
  // the first block is still lent.
  EXPECT_THROW(ring_.Allocate(20), ENoBufferAvailable);
  EXPECT_EQ(ring_.Usage(), (PoolUsage{80, 2}));
  ring_.Free(first.handle);
  EXPECT_EQ(OffsetOf(ring_.Allocate(20)), 0);
  EXPECT_EQ(OffsetOf(ring_.Allocate(20)), 20);
  EXPECT_THROW(ring_.Allocate(1), ENoBufferAvailable);
}

TEST_F(Pools, RingRetiresABlockFreedEarlyOnceItIsTheOldest) {
  const auto first = ring_.Allocate(30), second = ring_.Allocate(30), third = ring_.Allocate(30);
  ring_.Free(second.handle);
  EXPECT_FALSE(ring_.CanAllocate());
  ring_.Free(first.handle);
  // Freeing the same handle again changes nothing: the call before retired the first two blocks
  // together, which leaves 30 bytes in one block.
  ring_.Free(first.handle);
  EXPECT_EQ(ring_.Usage(), (PoolUsage{30, 1}));
  ring_.Free(third.handle);
  // An empty ring lends its whole size from offset 0, although the last block ended at 90.
  EXPECT_EQ(OffsetOf(ring_.Allocate(100)), 0);
}

TEST_F(Pools, RingRefusesMoreThanItsSize) {
  ring_.Free(ring_.Allocate(10).handle);
  EXPECT_THAT([&] { ring_.Allocate(0xFFFFFFFF); },
              ThrowsMessage<EInternalMemBlock>(
                  StrEq("Internal buffer queue error. Current amount of memory used: 0, requested "
                        "block size: 4294967295, total memory pool size: 100")));
  EXPECT_EQ(OffsetOf(ring_.Allocate(10)), 10);
}

// Lent bytes hold 1 and returned ones 0, so a 1 found in a new block means that it overlaps one
// still held. The fixed seed makes a failing step repeatable.
TEST_F(Pools, RingNeverLendsAByteTwiceNorLosesOne) {
  std::mt19937 random(1);
  std::vector<CMemPool::Block> held;
  for (int step = 0; step < 20'000; ++step) {
    if (!held.empty() && random() % 2) {
      std::swap(held[random() % held.size()], held.back());
      std::fill_n(held.back().memory.base, held.back().memory.size, 0);
      ring_.Free(held.back().handle);
      held.pop_back();
      continue;
    }
    try {
      const auto [base, size] = held.emplace_back(ring_.Allocate(1 + random() % 45)).memory;
      ASSERT_LE(OffsetOf(held.back()) + size, 100);
      ASSERT_EQ(std::count(base, base + size, 1), 0) << step;
      std::fill_n(base, size, 1);
    } catch (const ENoBufferAvailable&) {
      // With nothing held, even the largest size asked for here, 45, must fit; a refusal would
      // mean that bytes were lost.
      ASSERT_FALSE(held.empty()) << step;
    }
  }
}

TEST_F(Pools, BlocksComeBackInTheOrderInWhichTheyWereFreed) {
  // 100 / 24 gives 4 blocks and leaves the last 4 bytes unused.
  ASSERT_EQ(blocks_.Configure(region_, 24), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(OffsetOf(blocks_.Allocate(1)), 24 * i);
  EXPECT_FALSE(blocks_.CanAllocate());
  EXPECT_THROW(blocks_.Allocate(1), ENoBufferAvailable);
  // All blocks are lent at this point, so the size is checked before the availability.
  EXPECT_THAT([&] { blocks_.Allocate(25); },
              ThrowsMessage<EMaxBufferSizeExceeded>(
                  StrEq("Too much memory requested. Wanted: 25, have: 24")));
  for (const CMemPool::Handle handle : {3, 1, 3}) blocks_.Free(handle);
  // The repeated 3 counts once, and usage counts whole blocks: 2 * 24 = 48, although one byte was
  // asked for each time.
  EXPECT_EQ(blocks_.Usage(), (PoolUsage{48, 2}));
  EXPECT_EQ(blocks_.Allocate(24).handle, 3u);
  EXPECT_EQ(blocks_.Allocate(24).handle, 1u);
  EXPECT_THROW(blocks_.Free(4), std::out_of_range);
}

TEST_F(Pools, BlockSizeMustBePositiveAndNoBlockInUse) {
  EXPECT_EQ(blocks_.Configure(region_, 0), std::nullopt);
  ASSERT_EQ(blocks_.Configure(region_, 50), 2);
  const auto block = blocks_.Allocate(1);
  // Refused while a block is lent; the old division stays valid, so the handle can still be freed.
  EXPECT_EQ(blocks_.Configure(region_, 10), std::nullopt);
  blocks_.Free(block.handle);
  EXPECT_EQ(blocks_.Configure(region_, 10), 10);
}

TEST(HeapCache, ReusesAlignedBlocksOfASuitableSize) {
  HeapCache cache;
  HeapCache::Block block = cache.Take(1000);
  const std::uint8_t* const address = block.bytes.get();
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(address) % 64, 0u);
  cache.GiveBack(std::move(block));
  EXPECT_NE(cache.Take(1001).bytes.get(), address);
  // A cached block that is much too large is passed over as well; 990 is close enough to 1000 to
  // get it.
  EXPECT_NE(cache.Take(500).bytes.get(), address);
  EXPECT_EQ(cache.Take(990).bytes.get(), address);
  EXPECT_EQ(cache.CachedBytes(), 0u);
  EXPECT_THROW(cache.Take(0), ENoBufferAvailable);
}

TEST(HeapCache, KeepsABoundedNumberOfBlocksWhileTheirSizeIsAskedFor) {
  HeapCache cache;
  std::vector<HeapCache::Block> burst;
  while (burst.size() < 2 * HeapCache::kMaxBlocks) burst.push_back(cache.Take(1000));
  for (HeapCache::Block& block : burst) cache.GiveBack(std::move(block));

  const auto stream = [&](std::size_t size) {
    for (std::uint64_t i = 0; i < 2 * HeapCache::kMaxIdleTakes; ++i) {
      cache.GiveBack(cache.Take(size));
    }
    return cache.CachedBytes();
  };
  EXPECT_EQ(stream(1000), HeapCache::kMaxBlocks * 1000);
  // The blocks of 1000 bytes go unused during this run of takes and are dropped, which leaves the
  // one block of 3000.
  EXPECT_EQ(stream(3000), 3000u);
}

}  // namespace
}  // namespace qx
