#include "imageproc/base/thread_pool.h"

#include <gmock/gmock.h>
#include <omp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "imageproc/base/line_blocks.h"

extern char** environ;

namespace qx {
namespace {

using testing::Each;

TEST(ThreadPool, LoopsInsideLoopsAndFromManyThreadsAtOnceVisitEveryIndexOnce) {
  constexpr int kOuter = 24;
  constexpr int kInner = 40;
  constexpr int kCallers = 6;
  constexpr int kRounds = 40;
  std::vector<std::jthread> callers;
  std::vector<std::vector<std::atomic<int>>> visits(kCallers);
  for (auto& counts : visits) counts = std::vector<std::atomic<int>>(kOuter * kInner);
  for (int caller = 0; caller < kCallers; ++caller) {
    callers.emplace_back([&, caller] {
      for (int round = 0; round < kRounds; ++round) {
        ParallelFor(kOuter, [&](int outer) {
          ParallelFor(kInner, [&](int inner) { ++visits[caller][outer * kInner + inner]; });
        });
      }
    });
  }
  callers.clear();
  for (const auto& counts : visits) {
    std::vector<int> seen(counts.begin(), counts.end());
    EXPECT_THAT(seen, Each(kRounds));
  }
}

TEST(ThreadPool, FirstExceptionReachesItsOwnCallerAfterEveryMemberHasEnded) {
  constexpr int kCallers = 4;
  std::vector<std::jthread> callers;
  std::atomic<int> failures{0};
  for (int caller = 0; caller < kCallers; ++caller) {
    callers.emplace_back([&, caller] {
      for (int round = 0; round < 50; ++round) {
        std::atomic<int> ran{0};
        try {
          // Every member but the caller's own fails.
          RunTeam(8, [&](int member) {
            ++ran;
            if (member > 0) throw std::runtime_error(std::to_string(caller));
          });
        } catch (const std::runtime_error& error) {
          failures += error.what() == std::to_string(caller) && ran == 8;
        }
      }
    });
  }
  callers.clear();
  EXPECT_EQ(failures, kCallers * 50);
}

TEST(ThreadPool, AMemberHeldUpInItsFirstIndexLeavesTheRestOfItsShareToTheOthers) {
  // Index 0 is the first of the caller's share, and waits for every other index to be done. Were
  // the shares fixed, the rest of the caller's would wait behind it until the time-out.
  constexpr int kCount = 32;
  std::atomic<int> done{0};
  std::mutex mutex;
  std::set<std::thread::id> threads;
  bool othersFinished = false;
  ParallelFor(kCount, [&](int index) {
    {
      const std::lock_guard lock(mutex);
      threads.insert(std::this_thread::get_id());
    }
    if (index == 0) {
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds{10};
      while (done < kCount - 1 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::yield();
      }
      othersFinished = done == kCount - 1;
    }
    ++done;
  });
  EXPECT_EQ(done, kCount);
  if (threads.size() == 1 && !othersFinished) GTEST_SKIP() << "a team of one: nobody to take over";
  EXPECT_TRUE(othersFinished) << "the indices behind a held-up one waited for it";
}

using Clock = std::chrono::steady_clock;

Clock::duration OwnProcessorTime() {
  timespec time{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
  return std::chrono::seconds{time.tv_sec} + std::chrono::nanoseconds{time.tv_nsec};
}

// Runs a team whose members wait until a helper has taken one, so that helpers have just run a
// member when it ends. False where no helper came.
bool RunHelpedTeam() {
  std::atomic<bool> helped{false};
  const auto giveUp = Clock::now() + std::chrono::seconds{10};
  RunTeam(4, [&](int member) {
    if (member > 0) helped = true;
    while (!helped && Clock::now() < giveUp) std::this_thread::yield();
  });
  return helped;
}

// Keeps the calling thread running for `time`; false if it lost the processor for a tenth of it.
bool KeepBusy(Clock::duration time) {
  const Clock::duration ran = OwnProcessorTime();
  const auto start = Clock::now();
  while (Clock::now() - start < time) {
  }
  return OwnProcessorTime() - ran >= (Clock::now() - start) * 9 / 10;
}

// Frames back to back: the thread that starts the loops runs between them, copying and handing on
// a frame, and its next loop comes after about as long as the last gap. The threads that helped
// wait for it awake instead of sleeping after a moment and having to be woken for every frame.
TEST(ThreadPool, HelpersStayAwakeThroughTheGapsOfACallerThatKeepsRunning) {
  constexpr auto kGap = std::chrono::microseconds{300};
  bool awake = false;
  int tries = 0;
  // The caller must not be preempted in its gaps; a try where it was does not count.
  for (int attempt = 0; attempt < 50 && !awake; ++attempt) {
    bool ran = true;
    for (int frame = 0; frame < 4 && ran; ++frame) {
      if (!RunHelpedTeam()) GTEST_SKIP() << "one processor: no helper to watch";
      ran = KeepBusy(kGap);
    }
    if (!ran || !RunHelpedTeam()) continue;
    // Past the moment that the helpers of a loop spin for by themselves.
    ran = KeepBusy(kGap * 2 / 3);
    const int spinning = IdlePoolThreads();
    if (!ran) continue;
    ++tries;
    awake = spinning > 0;
  }
  if (tries == 0) GTEST_SKIP() << "the caller lost its processor in every try";
  EXPECT_TRUE(awake) << "the helpers slept in every gap of " << tries << " tries";
}

// A camera at its own pace: the caller sleeps between its frames, and so do the helpers, after the
// moment that they spin for, however short the gaps.
TEST(ThreadPool, HelpersSleepInTheGapsOfACallerThatWaits) {
  constexpr auto kGap = std::chrono::microseconds{400};
  constexpr int kTries = 10;
  int tries = 0;
  int slept = 0;
  for (int attempt = 0; attempt < 100 && tries < kTries; ++attempt) {
    Clock::duration longest{};
    for (int frame = 0; frame < 4; ++frame) {
      if (!RunHelpedTeam()) GTEST_SKIP() << "one processor: no helper to watch";
      const auto start = Clock::now();
      std::this_thread::sleep_for(kGap);
      longest = std::max(longest, Clock::now() - start);
    }
    // Helpers that spun for twice the gap, as for a busy caller, would still be awake at one and a
    // half; a try whose sleeps overslept that far does not count.
    if (!RunHelpedTeam() || longest > kGap * 3 / 2) continue;
    const auto end = Clock::now();
    std::this_thread::sleep_for(kGap);
    bool asleep = false;
    while (!asleep && Clock::now() - end < longest * 3 / 2) asleep = IdlePoolThreads() == 0;
    ++tries;
    slept += asleep;
  }
  if (tries == 0) GTEST_SKIP() << "the caller overslept in every try";
  // A helper preempted while it spins counts as awake until it runs again.
  EXPECT_GT(slept, tries / 2) << "the helpers spun through the caller's waits";
}

// The state letter of one of this process's threads: 'S' while it sleeps, 'R' while it runs.
char StateOf(pid_t thread) {
  std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(file)), {});
  const auto name = stat.rfind(')');
  return name == std::string::npos || name + 2 >= stat.size() ? '?' : stat[name + 2];
}

constexpr char kChildVariable[] = "QX_TEST_SLEEPING_POOL";
enum ChildExit { kAllSlept = 0, kStillAwake = 1, kNoHelper = 2 };

// In a process whose own OpenMP threads spin without end between its loops: whether the threads
// that helped with a loop of the driver's go to sleep afterwards.
ChildExit RunLoopAndAwaitSleep() {
#pragma omp parallel
  { [[maybe_unused]] volatile int member = omp_get_thread_num(); }
  std::mutex mutex;
  std::set<pid_t> helpers;
  std::atomic<bool> helped{false};
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds{10};
  ForEachLine(1024, 1024, [&](int) {
    {
      const std::lock_guard lock(mutex);
      helpers.insert(gettid());
      if (helpers.size() > 1) helped = true;
    }
    // The threads are new: without a wait the caller might do all the lines before one comes.
    while (!helped && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
  });
  helpers.erase(gettid());
  if (helpers.empty()) return kNoHelper;
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds{30};
       std::chrono::steady_clock::now() < end;) {
    std::erase_if(helpers, [](pid_t thread) { return StateOf(thread) == 'S'; });
    if (helpers.empty()) return kAllSlept;
    std::this_thread::sleep_for(std::chrono::milliseconds{1});
  }
  return kStillAwake;
}

TEST(ThreadPool, HelpersSleepAfterALoopWhateverTheApplicationsOpenMpWaitPolicy) {
  if (std::getenv(kChildVariable)) std::exit(RunLoopAndAwaitSleep());

  // OpenMP reads its policy when it is loaded, so the check runs in a process of its own.
  const std::string filter = std::string("--gtest_filter=") +
                             testing::UnitTest::GetInstance()->current_test_suite()->name() + "." +
                             testing::UnitTest::GetInstance()->current_test_info()->name();
  std::vector<std::string> variables{std::string(kChildVariable) + "=1", "OMP_WAIT_POLICY=active"};
  for (char** variable = environ; *variable; ++variable) {
    if (!std::string(*variable).starts_with("OMP_WAIT_POLICY=")) variables.emplace_back(*variable);
  }
  std::vector<char*> environment;
  for (std::string& variable : variables) environment.push_back(variable.data());
  environment.push_back(nullptr);
  std::string program = "/proc/self/exe";
  char* arguments[] = {program.data(), const_cast<char*>(filter.c_str()), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environment.data()),
            0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  if (WEXITSTATUS(status) == kNoHelper) GTEST_SKIP() << "one processor: no helper to watch";
  EXPECT_EQ(WEXITSTATUS(status), kAllSlept) << "a helper kept running after the loop";
}

}  // namespace
}  // namespace qx
