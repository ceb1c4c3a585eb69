// Wakes one thread that serves several sources of work. Any thread may ring, as long as the object
// lives.
//
// A CEvent signals under its lock, so that the waiter may destroy it at once; the woken thread then
// often sleeps again on that lock. This is for the worker, which is woken twice for every frame.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "runtime/thread/sync_objects.h"

namespace qx {

class Doorbell {
 public:
  void Ring() {
    if (rung_.exchange(true)) return;
    // Passing through the lock keeps the signal out of the gap between the test and the sleep.
    std::unique_lock{mutex_}.unlock();
    changed_.notify_one();
  }

  // Whether it has rung since the last wait, or does so in time.
  bool Wait(Timeout timeout) {
    std::unique_lock lock(mutex_);
    return WaitFor(changed_, lock, timeout, [this] { return rung_.exchange(false); });
  }

 private:
  std::atomic<bool> rung_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace qx
