// Critical sections, events and the machine-wide mutex. Any thread may call them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "os/named_lock.h"

namespace qx {

using CCriticalSection = std::recursive_mutex;
using CCriticalSectionGuard = std::lock_guard<CCriticalSection>;

// Any negative time-out waits without limit.
using Timeout = std::chrono::milliseconds;
inline constexpr Timeout kInfinite{-1};

// Waits on a condition variable for that long; returns the predicate's last result.
template <typename Predicate>
bool WaitFor(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
             Timeout timeout, Predicate predicate) {
  if (timeout == Timeout::zero()) return predicate();
  if (timeout > Timeout::zero()) return condition.wait_for(lock, timeout, predicate);
  condition.wait(lock, predicate);
  return true;
}

enum class WaitResult {
  kSignalled = 1,
  kTimeout = 2,
  kNoObjects = 4,  // WaitForAnySyncObj was given an empty list
};

// Something that threads of this process can wait for, alone or among others. A thread whose wait
// has ended may destroy the object at once, even if the signalling call has not returned yet.
class CSyncObj {
 public:
  WaitResult Wait(Timeout timeout = kInfinite);

 protected:
  CSyncObj(bool staysSignalled, bool signalled)
      : staysSignalled_(staysSignalled), signalled_(signalled) {}
  ~CSyncObj() = default;

  void SetSignalled(bool signalled);

 private:
  friend WaitResult WaitForAnySyncObj(std::span<CSyncObj* const>, std::size_t&, Timeout);
  class Waiter;
  struct Registration {
    Waiter* waiter;
    std::size_t index;  // of this object in the waiter's list
  };

  void Register(Registration registration);
  void Unregister(const Waiter& waiter);
  void Offer(Registration registration);

  const bool staysSignalled_;
  std::mutex mutex_;  // taken before a waiter's own
  bool signalled_;
  std::vector<Registration> registrations_;  // longest waiting first
};

// Waits until one of the objects is signalled, and takes only that one's signal. `index` receives
// its position, the lowest if several are, and otherwise stays as it is.
WaitResult WaitForAnySyncObj(std::span<CSyncObj* const> objects, std::size_t& index,
                             Timeout timeout);

enum class EventReset {
  kAutomatic,  // a signal ends one wait
  kManual,     // it ends every wait until Reset()
};

class CEvent : public CSyncObj {
 public:
  explicit CEvent(EventReset reset = EventReset::kAutomatic, bool signalled = false)
      : CSyncObj(reset == EventReset::kManual, signalled) {}

  void Set() { SetSignalled(true); }
  void Reset() { SetSignalled(false); }
};

// A mutex shared by name among all threads and processes, for std::lock_guard. Its owner may lock
// it again through the same object. A killed owner leaves it free. A signal that ends the wait for
// another process makes lock() throw, as os::NamedLock says.
class CMutex {
 public:
  explicit CMutex(std::string_view name) : amongObjects_(name) {}

  // Whether a mutex of that name is alive in any process.
  static bool Exists(std::string_view name) { return os::NamedLock::IsHeld(name); }

  void lock();
  // Waits for the threads that share this object, and for no other object.
  bool LockUnlessAnotherObjectHolds();
  void unlock();

 private:
  std::recursive_mutex amongThreads_;  // guards the two below
  os::NamedLock amongObjects_;
  int depth_ = 0;
};

}  // namespace qx
