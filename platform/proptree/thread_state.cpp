#include "proptree/thread_state.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "qx/spin_pause.h"

namespace qx::proptree {
namespace {

// The worker of every open device takes the tree lock twice a frame, for a few microseconds each
// time. A thread that finds it taken looks again for about that long before it sleeps: a sleeper
// has to be woken and find a processor again, and with several devices capturing, their workers
// then waited for the lock longer than it was held.
class PublicMutex {
 public:
  void lock() {
    using Clock = std::chrono::steady_clock;
    for (const auto end = Clock::now() + kSpinTime; Clock::now() < end;) {
      for (int turn = 0; turn < 16; ++turn) {
        if (state_.load(std::memory_order_relaxed) == kFree && TryTake()) return;
        SpinPause();
      }
    }
    while (state_.exchange(kTakenWithSleepers, std::memory_order_acquire) != kFree) {
      state_.wait(kTakenWithSleepers, std::memory_order_relaxed);
    }
  }

  void unlock() {
    if (state_.exchange(kFree, std::memory_order_release) == kTakenWithSleepers) {
      state_.notify_one();
    }
  }

 private:
  static constexpr std::chrono::microseconds kSpinTime{10};
  enum : int { kFree, kTaken, kTakenWithSleepers };

  bool TryTake() {
    int expected = kFree;
    return state_.compare_exchange_strong(expected, kTaken, std::memory_order_acquire,
                                          std::memory_order_relaxed);
  }

  std::atomic<int> state_ = kFree;
};

// Recursive through each thread's own count, which also tells when its texts can go.
struct RecursiveLock {
  PublicMutex& mutex;
  int& depth;
};

// Each on a cache line of its own, which the threads waiting for it share with nothing else.
alignas(64) PublicMutex treeMutex;
alignas(64) PublicMutex globalMutex;
thread_local int treeDepth = 0;
thread_local int globalDepth = 0;

struct Belongings {
  Failure lastError;
  std::vector<LeftOutValue> lastLoadLeftOut;
  std::vector<std::string> warnings;
  std::size_t warningsLeftOut = 0;
  std::vector<Text> lentTexts;
};

// The main thread's thread-local objects end before the static ones, whose destructors may still
// close a device. Such a late caller gets new belongings, which end with the process.
Belongings& OwnBelongings() {
  thread_local Belongings* current = nullptr;
  struct Owner {
    ~Owner() { std::unique_ptr<Belongings>(std::exchange(current, nullptr)).reset(); }
  };
  thread_local const Owner owner;
  if (!current) current = std::make_unique<Belongings>().release();
  return *current;
}

RecursiveLock LockOf(PublicLock lock) {
  return lock == PublicLock::kTree ? RecursiveLock{treeMutex, treeDepth}
                                   : RecursiveLock{globalMutex, globalDepth};
}

}  // namespace

Failure& LastError() { return OwnBelongings().lastError; }

std::vector<LeftOutValue>& LastLoadLeftOut() { return OwnBelongings().lastLoadLeftOut; }

void NoteWarning(std::string text) {
  std::ranges::replace_if(
      text, [](char c) { return c == '\n' || c == '\r'; }, ' ');
  Belongings& belongings = OwnBelongings();
  if (std::ranges::find(belongings.warnings, text) != belongings.warnings.end()) return;
  if (belongings.warnings.size() < kMaxWarnings) {
    belongings.warnings.push_back(std::move(text));
  } else {
    ++belongings.warningsLeftOut;
  }
}

std::vector<std::string> Warnings() {
  const Belongings& belongings = OwnBelongings();
  std::vector<std::string> warnings = belongings.warnings;
  if (belongings.warningsLeftOut > 0) {
    warnings.push_back(std::to_string(belongings.warningsLeftOut) + " more warnings were left out");
  }
  return warnings;
}

void ForgetWarnings() {
  Belongings& belongings = OwnBelongings();
  belongings.warnings.clear();
  belongings.warningsLeftOut = 0;
}

void Enter(PublicLock lock) {
  const auto [mutex, depth] = LockOf(lock);
  if (depth == 0) mutex.lock();
  ++depth;
}

void Leave(PublicLock lock) {
  const auto [mutex, depth] = LockOf(lock);
  if (depth == 0) throw Failure{kErrUnsupportedOperation, "This thread does not hold the lock"};
  if (--depth > 0) return;
  mutex.unlock();
  if (lock == PublicLock::kTree) OwnBelongings().lentTexts.clear();
}

TextLoan::TextLoan() {
  if (treeDepth == 0) OwnBelongings().lentTexts.clear();
}

const char* TextLoan::Lend(Text text) const {
  return text ? OwnBelongings().lentTexts.emplace_back(std::move(text))->c_str() : "";
}

}  // namespace qx::proptree
