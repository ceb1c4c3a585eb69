// Counts the camera's frame starts that found no snap waiting for them, from the board's trigger
// counter. That counter goes up for each trigger, whether it started a snap or found none, so the
// triggers beyond the snaps queued since a moment when none was waiting were lost. A snap aborted
// before its trigger came makes the figure too low, never too high, until the next such moment.
// The worker, the image generator and a statistics reset call it; a lock of its own guards it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>

namespace qx {

class FrameStartLosses {
 public:
  // Before the worker hands a snap to the board. `triggered`: a trigger starts it. `idle`: every
  // snap queued before it has ended or was aborted, so the count starts afresh from `triggers`.
  void Queue(bool triggered, bool idle, std::int64_t triggers) {
    const std::lock_guard lock(mutex_);
    if (!triggered) {
      known_ = false;  // a trigger may start this one later; the next idle moment tells again
      return;
    }
    if (idle) {
      if (known_) Look(triggers);
      base_ = triggers - queued_ - counted_;
      known_ = true;
    } else if (known_) {
      Look(triggers);
    }
    ++queued_;
  }

  // Whenever the board's counter has been read.
  void Update(std::int64_t triggers) {
    const std::lock_guard lock(mutex_);
    if (known_) Look(triggers);
  }

  // Whether the trigger counter is being followed.
  bool IsCounting() {
    const std::lock_guard lock(mutex_);
    return known_;
  }
  // For a reset of the statistics: what has been lost up to `triggers` is not counted.
  void Forget(std::optional<std::int64_t> triggers) {
    const std::lock_guard lock(mutex_);
    if (known_ && triggers) Look(*triggers);
    taken_ = counted_;
  }

  // The losses found since the last call.
  std::uint32_t Take() {
    const std::lock_guard lock(mutex_);
    const std::int64_t fresh = counted_ - taken_;
    taken_ = counted_;
    return static_cast<std::uint32_t>(std::min<std::int64_t>(fresh, UINT32_MAX));
  }

 private:
  // Never less than before: a counter that the board has started anew only counts up again.
  void Look(std::int64_t triggers) { counted_ = std::max(counted_, triggers - base_ - queued_); }

  std::mutex mutex_;
  bool known_ = false;
  std::int64_t base_ = 0;     // the counter's reading that stands for no trigger
  std::int64_t queued_ = 0;   // snaps queued under a trigger
  std::int64_t counted_ = 0;  // frame starts found lost
  std::int64_t taken_ = 0;
};

}  // namespace qx
