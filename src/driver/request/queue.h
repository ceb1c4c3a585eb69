// The first-in first-out queue through which work passes from one thread to another. Any thread may
// call it; its lock is innermost.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

#include "driver/request/doorbell.h"

namespace qx {

enum class PopResult { kAborted = 0, kItem = 1, kTimeout = 2 };

template <typename Item>
class CQueue {
 public:
  // `pushed`, if given, rings after every push: one thread can so wait for several queues.
  explicit CQueue(Doorbell* pushed = nullptr) : pushed_(pushed) {}

  // False when the queue is closed.
  bool Push(Item item) {
    {
      const std::lock_guard lock(mutex_);
      if (closed_) return false;
      items_.push_back(std::move(item));
    }
    changed_.notify_one();
    if (pushed_) pushed_->Ring();
    return true;
  }

  // Takes the oldest item. An empty queue that is closed does not wait.
  PopResult Pop(Timeout timeout, Item& item) {
    std::unique_lock lock(mutex_);
    const std::uint64_t aborts = aborts_;
    const auto ended = [&] { return !items_.empty() || closed_ || aborts_ != aborts; };
    if (!WaitFor(changed_, lock, timeout, ended)) return PopResult::kTimeout;
    if (items_.empty()) return PopResult::kAborted;
    item = std::move(items_.front());
    items_.pop_front();
    return PopResult::kItem;
  }

  bool TryPop(Item& item) { return Pop(Timeout::zero(), item) == PopResult::kItem; }

  // Ends every Pop that is waiting now; later ones wait as usual.
  void AbortWait() {
    const std::lock_guard lock(mutex_);
    ++aborts_;
    changed_.notify_all();
  }

  // Refuses all further items. Those queued can still be taken.
  void Close() {
    const std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

  std::size_t Size() const {
    const std::lock_guard lock(mutex_);
    return items_.size();
  }

 private:
  Doorbell* const pushed_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> items_;
  std::uint64_t aborts_ = 0;
  bool closed_ = false;
};

}  // namespace qx
