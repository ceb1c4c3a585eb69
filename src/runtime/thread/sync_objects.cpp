#include "runtime/thread/sync_objects.h"

#include <optional>

namespace qx {

// One thread's wait. Signals are handed to it rather than left for it to find, so that a Reset()
// right after a Set() cannot take back what has already ended the wait.
class CSyncObj::Waiter {
 public:
  explicit Waiter(std::span<CSyncObj* const> objects) : objects_(objects) {}

  std::optional<std::size_t> Wait(Timeout timeout) {
    try {
      for (std::size_t i = 0; i < objects_.size(); ++i) objects_[i]->Register({this, i});
    } catch (...) {
      Leave();
      throw;
    }
    {
      std::unique_lock lock(mutex_);
      WaitFor(ended_, lock, timeout, [this] { return signalledIndex_.has_value(); });
    }
    // A signal accepted between the time-out and here still counts, or it would be lost.
    Leave();
    return signalledIndex_;
  }

  // False when another signal has ended the wait already.
  bool Accept(std::size_t index) {
    {
      const std::lock_guard lock(mutex_);
      if (signalledIndex_) return false;
      signalledIndex_ = index;
    }
    ended_.notify_one();  // Still alive: Leave() needs the object's mutex, which the caller holds.
    return true;
  }

 private:
  void Leave() const {
    for (CSyncObj* object : objects_) object->Unregister(*this);
  }

  const std::span<CSyncObj* const> objects_;
  std::mutex mutex_;
  std::condition_variable ended_;
  std::optional<std::size_t> signalledIndex_;
};

WaitResult CSyncObj::Wait(Timeout timeout) {
  CSyncObj* const self[] = {this};
  std::size_t index;
  return WaitForAnySyncObj(self, index, timeout);
}

void CSyncObj::SetSignalled(bool signalled) {
  const std::lock_guard lock(mutex_);
  signalled_ = signalled;
  for (const Registration& registration : registrations_) Offer(registration);
}

void CSyncObj::Register(Registration registration) {
  const std::lock_guard lock(mutex_);
  registrations_.push_back(registration);
  Offer(registration);
}

void CSyncObj::Unregister(const Waiter& waiter) {
  const std::lock_guard lock(mutex_);
  std::erase_if(registrations_, [&](const Registration& entry) { return entry.waiter == &waiter; });
}

void CSyncObj::Offer(Registration registration) {
  if (signalled_ && registration.waiter->Accept(registration.index)) signalled_ = staysSignalled_;
}

WaitResult WaitForAnySyncObj(std::span<CSyncObj* const> objects, std::size_t& index,
                             Timeout timeout) {
  if (objects.empty()) return WaitResult::kNoObjects;
  const auto signalled = CSyncObj::Waiter(objects).Wait(timeout);
  if (!signalled) return WaitResult::kTimeout;
  index = *signalled;
  return WaitResult::kSignalled;
}

void CMutex::lock() {
  std::unique_lock threads(amongThreads_);
  if (depth_ == 0) amongObjects_.lock();  // may throw, and then nothing is held
  ++depth_;
  threads.release();
}

bool CMutex::LockUnlessAnotherObjectHolds() {
  std::unique_lock threads(amongThreads_);
  if (depth_ == 0 && !amongObjects_.try_lock()) return false;
  ++depth_;
  threads.release();
  return true;
}

void CMutex::unlock() {
  if (--depth_ == 0) amongObjects_.unlock();
  amongThreads_.unlock();
}

}  // namespace qx
