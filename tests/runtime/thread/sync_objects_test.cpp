#include "runtime/thread/sync_objects.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <memory>
#include <system_error>
#include <thread>

#include "support/child_process.h"

namespace qx {
namespace {

using namespace std::chrono_literals;
using enum WaitResult;

TEST(Event, ResetsAutomaticallyOrByHand) {
  CEvent automatic;
  automatic.Set();
  automatic.Set();
  EXPECT_EQ(automatic.Wait(0ms), kSignalled);
  EXPECT_EQ(automatic.Wait(1ms), kTimeout);

  CEvent manual(EventReset::kManual, true);
  EXPECT_EQ(manual.Wait(0ms), kSignalled);
  EXPECT_EQ(manual.Wait(kInfinite), kSignalled);
  manual.Reset();
  EXPECT_EQ(manual.Wait(0ms), kTimeout);
}

TEST(Event, WaitingForAnyTakesOnlyTheFirstSignal) {
  CEvent a, b, c;
  CSyncObj* const events[] = {&a, &b, &c};
  std::size_t index = 9;
  EXPECT_EQ(WaitForAnySyncObj({}, index, kInfinite), kNoObjects);
  EXPECT_EQ(WaitForAnySyncObj(events, index, 1ms), kTimeout);
  EXPECT_EQ(index, 9u);

  c.Set();
  b.Set();
  for (const std::size_t expected : {1, 2}) {
    EXPECT_EQ(WaitForAnySyncObj(events, index, 0ms), kSignalled);
    EXPECT_EQ(index, expected);
  }
}

TEST(Event, EachSignalEndsExactlyOneWaitEvenAmidTimeouts) {
  constexpr int kSignals = 2000;
  CEvent a, b, taken;
  CSyncObj* const events[] = {&a, &b};
  std::atomic<int> counts[2] = {};
  const auto consume = [&](std::stop_token stop, Timeout timeout) {
    std::size_t index;
    while (!stop.stop_requested()) {
      if (WaitForAnySyncObj(events, index, timeout) != kSignalled) continue;
      ++counts[index];
      taken.Set();
    }
  };
  {
    const std::jthread hasty(consume, 0ms), patient(consume, 1ms);
    for (int i = 0; i < kSignals; ++i) {
      (i % 2 ? a : b).Set();
      taken.Wait();
    }
  }
  EXPECT_EQ(counts[0], kSignals / 2);
  EXPECT_EQ(counts[1], kSignals / 2);
}

TEST(Event, TheWaiterMayDestroyItAtOnce) {
  for (int i = 0; i < 100; ++i) {
    auto done = std::make_unique<CEvent>();
    const std::jthread worker(&CEvent::Set, done.get());
    EXPECT_EQ(done->Wait(), kSignalled);
    done.reset();
  }
}

TEST(NamedMutex, KeepsThreadsAndObjectsApartAndIsRecursive) {
  CMutex first("a/name"), second("a/name");
  std::atomic<int> inside = 0;
  const auto contend = [&](CMutex* mutex) {
    for (int i = 0; i < 200; ++i) {
      const std::lock_guard outer(*mutex);
      EXPECT_EQ(++inside, 1);
      { const std::lock_guard inner(*mutex); }
      std::this_thread::yield();
      --inside;
    }
  };
  const std::jthread a(contend, &first), b(contend, &first), c(contend, &second);
}

TEST(NamedMutex, AKilledOwnerLeavesNothingBehind) {
  test::ChildProcess owner([](const test::ChildProcess& parent) {
    CMutex mutex("name");
    mutex.lock();
    parent.Meet();
    parent.Meet();
  });
  ASSERT_TRUE(owner.Meet());
  EXPECT_TRUE(CMutex::Exists("name"));
  EXPECT_FALSE(CMutex::Exists("other"));
  owner.Kill();
  EXPECT_FALSE(CMutex::Exists("name"));
  CMutex mutex("name");
  const std::lock_guard lock(mutex);
}

// A signal ends the wait for another process's lock, and the object is as it was before.
TEST(NamedMutex, ASignalEndsTheWaitForAnotherProcess) {
  test::ChildProcess owner([](const test::ChildProcess& parent) {
    CMutex mutex("name");
    mutex.lock();
    parent.Meet();
    parent.Meet();
  });
  ASSERT_TRUE(owner.Meet());
  struct sigaction wake {};
  wake.sa_handler = [](int) {};
  struct sigaction previous {};
  sigaction(SIGUSR1, &wake, &previous);  // without SA_RESTART, as hosts that end on a signal do

  CMutex mutex("name");
  std::atomic<bool> ended = false;
  std::jthread waiter([&] {
    EXPECT_THROW(mutex.lock(), std::system_error);
    ended = true;
  });
  // A signal that comes before the wait begins is missed, so it is sent until the wait ends.
  while (!ended) {
    pthread_kill(waiter.native_handle(), SIGUSR1);
    std::this_thread::yield();
  }
  waiter.join();
  sigaction(SIGUSR1, &previous, nullptr);

  EXPECT_FALSE(mutex.LockUnlessAnotherObjectHolds());
  owner.Kill();
  const std::lock_guard lock(mutex);
  std::jthread([&] { EXPECT_FALSE(CMutex("name").LockUnlessAnotherObjectHolds()); }).join();
}

}  // namespace
}  // namespace qx
