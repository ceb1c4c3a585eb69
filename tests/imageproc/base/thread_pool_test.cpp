#include "imageproc/base/thread_pool.h"

#include <gmock/gmock.h>
#include <omp.h>
#include <spawn.h>
#include <sys/wait.h>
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
