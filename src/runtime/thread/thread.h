// A thread that is asked to stop and then waited for, never forced. One owning thread starts, stops
// and destroys the object.
#pragma once

#include <sys/types.h>

#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

#include "runtime/thread/sync_objects.h"

namespace qx {

// Applied as far as the user's rights allow. Any other value counts as kNormal.
enum class ThreadPriority {
  kIdle,
  kLowest,
  kBelowNormal,
  kNormal,
  kAboveNormal,
  kHighest,
  kTimeCritical,
};

//   thread_.Start([this](std::stop_token stop) { while (!stop.stop_requested()) Serve(); },
//                 [this] { work_.Set(); });
class CThread {
 public:
  using Routine = std::function<void(std::stop_token)>;
  using Wake = std::function<void()>;

  CThread() = default;
  // Stops the thread and waits without limit, so declare the object after all that it uses.
  ~CThread() { Stop(); }

  // Runs the routine on a new thread, after stopping an earlier one; false when the system has no
  // thread to give. `wake` is called once, by whoever asks for the stop and after the token shows
  // it, to end whatever wait the routine may be in. An exception that leaves the routine is logged.
  bool Start(Routine routine, Wake wake = {});

  // Asks the routine to stop. False when it is still running after the time-out.
  bool Stop(Timeout timeout = kInfinite);

  // From Start() until a Stop() has seen the thread end.
  bool IsStarted() const { return thread_.joinable(); }

  // For the running thread, and for those started later.
  void SetPriority(ThreadPriority priority);

 private:
  void Run(const Routine& routine, std::stop_token stop);
  void SetThreadId(pid_t id);
  void ApplyPriority() const;

  std::mutex priorityMutex_;  // guards the two below
  ThreadPriority priority_ = ThreadPriority::kNormal;
  pid_t threadId_ = 0;  // 0 while no routine runs

  Wake wake_;
  CEvent ended_{EventReset::kManual};
  std::jthread thread_;
};

}  // namespace qx
