#include "proptree/group_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace qx::proptree {
namespace {

TEST(GroupLock, ReadersGoInTogether) {
  GroupLock lock;
  lock.lock_shared(0);
  // With a lock that readers do not share, this thread would never get in.
  std::jthread([&] {
    lock.lock_shared(0);
    lock.unlock_shared(0);
  }).join();
  lock.unlock_shared(0);
  const std::unique_lock writer(lock);
}

// More threads than processors, so that some count their reads in one slot, and a thread may leave
// a slot that is not the one of the processor it runs on by then.
TEST(GroupLock, AWriterIsAloneAndReadersSeeNoHalfOfAWrite) {
  constexpr int kThreads = 40;
  constexpr int kRounds = 3000;
  GroupLock lock;
  std::uint64_t first = 0;  // Guarded by the lock, like the tree.
  std::uint64_t second = 0;
  std::atomic<int> readersInside = 0;
  std::atomic<int> writersInside = 0;
  std::atomic<int> faults = 0;
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, writes = t % 4 == 0] {
        for (int round = 0; round < kRounds; ++round) {
          if (writes) {
            const std::unique_lock held(lock);
            faults += ++writersInside != 1 || readersInside != 0;
            second = ++first;
            --writersInside;
          } else {
            const std::size_t slot = GroupLock::SlotHere();
            lock.lock_shared(slot);
            ++readersInside;
            faults += writersInside != 0 || first != second;
            --readersInside;
            lock.unlock_shared(slot);
          }
        }
      });
    }
  }
  EXPECT_EQ(faults, 0);
  EXPECT_EQ(first, std::uint64_t{kThreads / 4 * kRounds});
}

}  // namespace
}  // namespace qx::proptree
