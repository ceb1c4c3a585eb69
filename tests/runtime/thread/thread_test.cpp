/*
 * Drives a thread through starting, stopping, timeouts, exceptions and priority changes, and
 * checks the stop watch beside it. Where a routine sleeps on a CEvent, either the wake function
 * given to Start or the test itself sets that event, since Stop and the destructor wait for the
 * routine to return. Locals that a routine captures are declared ahead of the thread, so that they
 * outlive it.
 */
#include "runtime/thread/thread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "runtime/thread/stop_watch.h"

namespace qx {
namespace {

using namespace std::chrono_literals;

TEST(Thread, StoppingWakesTheRoutineAndItCanBeStartedAgain) {
  CEvent work;
  int runs = 0;
  CThread thread;
  // Nothing has been started, so even a zero timeout succeeds.
  EXPECT_TRUE(thread.Stop(0ms));
  for (const int expected : {1, 2}) {
    ASSERT_TRUE(thread.Start(
        [&](std::stop_token stop) {
          while (!stop.stop_requested()) work.Wait();
          ++runs;
        },
        [&] { work.Set(); }));
    EXPECT_TRUE(thread.IsStarted());
    EXPECT_TRUE(thread.Stop());
    EXPECT_FALSE(thread.IsStarted());
    EXPECT_EQ(runs, expected);
  }
}

TEST(Thread, RunsOnAfterATimeoutAndTheDestructorWaits) {
  CEvent release;
  bool sawStop = false;
  int wakes = 0;
  {
    CThread thread;
    thread.Start(
        [&](std::stop_token stop) {
          release.Wait();
          sawStop = stop.stop_requested();
        },
        [&] { ++wakes; });
    // This wake function only counts, so the routine is still asleep and the wait times out. The
    // stop request must outlast the timeout, because the routine may read it before the destructor
    // runs.
    EXPECT_FALSE(thread.Stop(0ms));
    release.Set();
  }
  EXPECT_TRUE(sawStop);
  EXPECT_EQ(wakes, 1);
}

TEST(Thread, AnExceptionEndsOnlyTheThread) {
  CThread thread;
  thread.Start([](std::stop_token) { throw std::runtime_error("lost"); });
  EXPECT_TRUE(thread.Stop());
}

TEST(Thread, PrioritiesApplyAtTheStartAndWhileRunning) {
  const auto nicenessOf = [](pid_t thread) { return getpriority(PRIO_PROCESS, thread); };
  const int normal = nicenessOf(getpid());
  const std::pair<ThreadPriority, int> cases[] = {
      {ThreadPriority::kBelowNormal, std::min(normal + 5, 19)}, {ThreadPriority{9}, normal}};
  for (const auto& [priority, niceness] : cases) {
    CEvent started, release;
    pid_t id = 0;
    CThread thread;
    thread.SetPriority(priority);
    thread.Start(
        [&](std::stop_token) {
          id = gettid();
          started.Set();
          release.Wait();
        },
        [&] { release.Set(); });
    // Until this returns, id may still be 0, which getpriority takes for the caller.
    started.Wait();
    EXPECT_EQ(nicenessOf(id), niceness);
    thread.SetPriority(ThreadPriority::kIdle);
    EXPECT_EQ(nicenessOf(id), std::min(normal + 19, 19));
    EXPECT_EQ(nicenessOf(getpid()), normal);
  }
}

TEST(Thread, TheHighestPriorityNeitherFailsNorIsRealTime) {
  int policy = -1;
  CThread thread;
  thread.SetPriority(ThreadPriority::kTimeCritical);
  EXPECT_TRUE(thread.Start([&](std::stop_token) { policy = sched_getscheduler(0); }));
  thread.Stop();
  // An argument of 0 means the calling thread, so this compares the routine's policy with the
  // test's own.
  EXPECT_EQ(policy, sched_getscheduler(0));
}

TEST(StopWatch, CountsSecondsAndRestarts) {
  const CStopWatch total;
  CStopWatch lap;
  CEvent().Wait(5ms);
  const double first = lap.ElapsedAndRestart();
  const double second = lap.Elapsed();
  EXPECT_GE(first, 0.005);
  // The total starts before the laps and is read after them, so the sum exceeds it only if a
  // restart counts time twice.
  EXPECT_LE(first + second, total.Elapsed());
}

}  // namespace
}  // namespace qx
