#include "proptree/thread_state.h"

#include <mutex>
#include <utility>
#include <vector>

namespace qx::proptree {
namespace {

// Recursive through each thread's own count, which also tells when its texts can go.
struct RecursiveLock {
  std::mutex& mutex;
  int& depth;
};

std::mutex treeMutex;
std::mutex globalMutex;
thread_local int treeDepth = 0;
thread_local int globalDepth = 0;
thread_local std::vector<Text> lentTexts;

RecursiveLock LockOf(PublicLock lock) {
  return lock == PublicLock::kTree ? RecursiveLock{treeMutex, treeDepth}
                                   : RecursiveLock{globalMutex, globalDepth};
}

}  // namespace

Failure& LastError() {
  thread_local Failure lastError;
  return lastError;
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
  if (lock == PublicLock::kTree) lentTexts.clear();
}

TextLoan::TextLoan() {
  if (treeDepth == 0) lentTexts.clear();
}

const char* TextLoan::Lend(Text text) const {
  return text ? lentTexts.emplace_back(std::move(text))->c_str() : "";
}

}  // namespace qx::proptree
