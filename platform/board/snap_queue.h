// A board's queued snaps and the trigger that releases them. Any thread may call.
//
// There is no thread behind it. Whoever calls first works out which snaps have fallen due since,
// and the thread that waits for a frame also stores it, outside the queue's lock (a late frame, the
// thread whose abort comes too late for it). So a free-running board never sleeps and hands nothing
// over.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "board/board_clock.h"
#include "board/board_settings.h"
#include "board/camera/camera.h"
#include "qx/board_sdk.h"

namespace qx::board {

// How a frame goes wrong.
struct FrameFault {
  enum Kind {
    kNone,
    kCut,         // ends after `value` lines
    kStall,       // stays open after `value` lines
    kLate,        // ends only as the abort that follows its wait's time-out comes
    kLost,        // leaves no result
    kWrongId,     // reports an id that is off by `value`
    kResultWord,  // ends with the result `value`
    kWaitCode,    // its wait returns `value`
  };

  Kind kind = kNone;
  int value = 0;
};

class SnapQueue {
 public:
  // What the kernel's capture node tells about the snap last waited for, and about the trigger.
  struct Counters {
    std::atomic<int> lines = 0;
    std::atomic<int> status = 0;  // SdkSnapStatusBits
    std::atomic<int> triggers = 0;
  };

  SnapQueue(Camera& camera, const BoardClock& clock) : camera_(camera), clock_(clock) {}

  // The state of a freshly initialised board. `frameRate` 0 is as fast as asked.
  void Restart(double frameRate);

  bool Push(const FrameOrder& order, std::uint32_t id);  // false when full
  // `given`, where there is one, learns how many snaps were ever pushed when the call took effect.
  int Wait(int timeoutMs, SdkSnapInfo& info, std::uint64_t* given = nullptr);
  void Abort(SdkAbortMode mode, std::uint64_t* given = nullptr);

  void SetTrigger(const Trigger& trigger);
  void FireSoftwareTrigger();
  void DriveEdge(SdkEdge edge);

  void ResetFrameStarts();
  bool TakeFrameStart(int timeoutMs);

  Counters& GetCounters() { return counters_; }
  // Brings the trigger counter up to date with the beats of a periodic trigger.
  void CountTriggers() {
    const Lock lock(mutex_);
    StartDueSnaps(Clock::now());
  }

  // For the control interface.
  void AddFault(FrameFault fault);
  int Count();
  bool WaitForCount(int count, int timeoutMs);
  bool WaitForListener(int timeoutMs);
  void HoldWait(int passing);
  bool WaitForHeldWait(int timeoutMs);
  void ReleaseWait();

 private:
  using Lock = std::unique_lock<std::mutex>;
  using TimePoint = Clock::time_point;
  static constexpr TimePoint kNever = TimePoint::max();

  struct Snap {
    FrameOrder order;
    std::uint32_t id = 0;
    TimePoint queuedAt;

    // Known once it has started.
    FrameFault fault;
    std::uint64_t timeStampUs = 0;
    int lines = 0;
    bool stored = false;      // before its result was taken
    std::uint64_t frame = 0;  // its number among all snaps queued, for the camera
  };

  Snap& At(int position) { return ring_[(oldest_ + position) % kSdkMaxQueuedSnaps]; }
  void DropOldest(int count);

  // The snap last started does not end by itself.
  bool Stalled() {
    const FrameFault::Kind kind = started_ > 0 ? At(started_ - 1).fault.kind : FrameFault::kNone;
    return kind == FrameFault::kStall || kind == FrameFault::kLate;
  }
  bool CanStart() { return started_ < count_ && !Stalled(); }
  Clock::duration Interval() const;
  TimePoint NextStart();
  void StartDueSnaps(TimePoint now);
  void StartNext(TimePoint time);
  void CountBeats(TimePoint now);
  void OnTrigger();
  template <typename Change>
  void ChangeTiming(Change change);

  template <typename Condition>
  bool WaitUntil(Lock& lock, int timeoutMs, Condition condition);
  int FirstNotLost();
  static SdkSnapInfo InfoOf(const Snap& snap, int result);
  int TimeOut(Lock& lock, SdkSnapInfo& info);
  int Complete(Lock& lock, SdkSnapInfo& info);
  void EndLate(Lock& lock);
  void Store(Lock& lock, const Snap& snap, int lines);

  Camera& camera_;
  const BoardClock& clock_;
  Counters counters_;

  std::mutex storeMutex_;  // held while a frame is written; taken after mutex_
  std::mutex mutex_;       // guards all that follows
  std::condition_variable changed_;

  std::array<Snap, kSdkMaxQueuedSnaps> ring_;
  int oldest_ = 0;
  int count_ = 0;
  int started_ = 0;  // so many of the oldest have started
  std::uint64_t flushes_ = 0;
  std::uint64_t queued_ = 0;  // snaps ever

  Trigger trigger_;
  double frameRate_ = 0;
  TimePoint firstBeat_;            // paced snaps start a whole number of intervals after it
  std::int64_t beatsCounted_ = 0;  // periodic triggers since then, in the counter
  TimePoint busyUntil_;            // and later than this

  std::optional<std::uint64_t> frameStarts_;  // not taken yet; nothing while nobody listens
  std::uint64_t eventResets_ = 0;
  std::deque<FrameFault> faults_;
  std::optional<int> passing_;  // waits that pass before one is held
  bool held_ = false;
};

}  // namespace qx::board
