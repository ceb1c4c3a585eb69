/*
 * Keeps a ring of snaps in which the oldest `started_` have begun and the rest wait for a beat or
 * a trigger. No timer runs: StartDueSnaps, called from pushes, triggers and waits, starts what has
 * fallen due by then. Wait takes the oldest result, and Store hands its lines to the camera after
 * giving up `mutex_`. `storeMutex_` is taken while `mutex_` is held, not the other way round, and
 * makes others wait for a frame that is still being written.
 */
#include "board/snap_queue.h"

#include <algorithm>
#include <utility>

namespace qx::board {
namespace {

constexpr int kStatusWaiting = kSdkStatusRequest;
constexpr int kStatusRunning = kStatusWaiting | kSdkStatusVSync | kSdkStatusHSyncChecked |
                               kSdkStatusHSync | kSdkStatusField0 | kSdkStatusStarted;
constexpr int kStatusEnded = kStatusRunning | kSdkStatusReady;

// A `value` outside the frame is clamped: 500 lines of a 480-line frame give 480, and -5 gives 0.
// The kinds under default have no lines; a late frame gets its lines in EndLate.
int LinesBefore(FrameFault fault, int height) {
  switch (fault.kind) {
    case FrameFault::kNone:
    case FrameFault::kWrongId:
      return height;
    case FrameFault::kCut:
    case FrameFault::kStall:
      return std::clamp(fault.value, 0, height);
    default:
      return 0;
  }
}

int ResultWord(FrameFault fault) {
  if (fault.kind == FrameFault::kCut) return kSdkImageIncomplete;
  return fault.kind == FrameFault::kResultWord ? fault.value : kSdkOk;
}

}  // namespace

void SnapQueue::Restart(double frameRate) {
  ChangeTiming([&] {
    trigger_ = {};
    frameRate_ = frameRate;
    frameStarts_.reset();
  });
  counters_.lines = counters_.status = counters_.triggers = 0;
}

bool SnapQueue::Push(const FrameOrder& order, std::uint32_t id) {
  {
    const Lock lock(mutex_);
    if (count_ == kSdkMaxQueuedSnaps) return false;
    const TimePoint now = Clock::now();
    // The whole slot is assigned, so nothing of the snap that used it before, such as its fault,
    // remains.
    At(count_++) = {.order = order, .id = id, .queuedAt = now, .frame = queued_++};
    StartDueSnaps(now);
  }
  changed_.notify_all();
  return true;
}

void SnapQueue::DropOldest(int count) {
  // This must come before `oldest_` and `started_` move, as Stalled() looks up the snap last
  // started. Dropping an open snap makes the board busy until now, so the next paced one starts on
  // a later beat.
  if (Stalled() && count >= started_) busyUntil_ = Clock::now();
  oldest_ = (oldest_ + count) % kSdkMaxQueuedSnaps;
  count_ -= count;
  started_ = std::max(started_ - count, 0);
}

void SnapQueue::Abort(SdkAbortMode mode, std::uint64_t* given) {
  Lock lock(mutex_);
  if (given) *given = queued_;
  if (mode == SdkAbortMode::kOldest && started_ > 0 && At(0).fault.kind == FrameFault::kLate) {
    return EndLate(lock);
  }
  // Tells a waiting thread that its snaps are gone, even if new ones are pushed before it wakes.
  if (mode == SdkAbortMode::kAll) ++flushes_;
  DropOldest(mode == SdkAbortMode::kAll ? count_ : std::min(count_, 1));
  changed_.notify_all();
  // A frame that is already being written is finished before Abort returns. As `mutex_` is still
  // held, no other store can begin meanwhile.
  const std::scoped_lock frameStored(storeMutex_);
}

// Starting snaps

// The time between two snaps that the board starts by itself; zero is at once.
Clock::duration SnapQueue::Interval() const {
  if (trigger_.mode == SdkTriggerMode::kFreeRunning) {
    // 25 frames a second give 40 ms.
    const std::chrono::duration<double> seconds(frameRate_ > 0 ? 1 / frameRate_ : 0);
    return std::chrono::round<Clock::duration>(seconds);
  }
  const bool periodic = trigger_.mode == SdkTriggerMode::kFrame && trigger_.periodMs > 0;
  // The largest duration stands for no pace at all: snaps then start only through OnTrigger.
  return periodic ? std::chrono::milliseconds(trigger_.periodMs) : Clock::duration::max();
}

// A paced snap starts on the first beat strictly after `ready`. With a 40 ms interval and `ready`
// 100 ms after `firstBeat_`, 100 / 40 + 1 is 3, so it starts at 120 ms; a `ready` of exactly 80 ms
// gives 120 ms too, which keeps two snaps off one beat.
SnapQueue::TimePoint SnapQueue::NextStart() {
  if (!CanStart()) return kNever;
  const Clock::duration interval = Interval();
  if (interval == Clock::duration::max()) return kNever;
  const TimePoint ready = std::max({At(started_).queuedAt, busyUntil_, firstBeat_});
  if (interval == Clock::duration::zero()) return ready;
  return firstBeat_ + ((ready - firstBeat_) / interval + 1) * interval;
}

void SnapQueue::StartDueSnaps(TimePoint now) {
  // Each snap starts at its own due time and not at `now`, so time stamps keep to the beat however
  // late the call comes.
  for (TimePoint due = NextStart(); due <= now; due = NextStart()) StartNext(due);
  CountBeats(now);
}

// A periodic trigger fires whether or not a snap waits for it, and the counter sees each beat.
void SnapQueue::CountBeats(TimePoint now) {
  if (trigger_.mode != SdkTriggerMode::kFrame || trigger_.periodMs <= 0 || now < firstBeat_) return;
  const std::int64_t beats = (now - firstBeat_) / Interval();
  // Only new beats are added: 35 ms after `firstBeat_` a 10 ms period has had 3, and if 1 was
  // counted before, the counter grows by 2. Adding keeps a value that was set through the kernel.
  counters_.triggers += static_cast<int>(beats - std::exchange(beatsCounted_, beats));
}

void SnapQueue::StartNext(TimePoint time) {
  Snap& snap = At(started_++);
  // Faults go to snaps in the order of their start, one to each.
  if (!faults_.empty()) {
    snap.fault = faults_.front();
    faults_.pop_front();
  }
  snap.timeStampUs = clock_.At(time);
  snap.lines = LinesBefore(snap.fault, snap.order.height);
  busyUntil_ = time;
  if (frameStarts_) ++*frameStarts_;
}

// What fell due before the change starts under the old timing.
template <typename Change>
void SnapQueue::ChangeTiming(Change change) {
  const Lock lock(mutex_);
  const TimePoint now = Clock::now();
  StartDueSnaps(now);
  change();
  // Beats count from the change on. `beatsCounted_` has to restart with them, or the next
  // CountBeats would subtract beats of the old timing.
  firstBeat_ = now;
  beatsCounted_ = 0;
  StartDueSnaps(now);
  changed_.notify_all();
}

void SnapQueue::SetTrigger(const Trigger& trigger) {
  ChangeTiming([&] { trigger_ = trigger; });
}

// A trigger that finds no snap is lost.
void SnapQueue::OnTrigger() {
  const TimePoint now = Clock::now();
  StartDueSnaps(now);
  ++counters_.triggers;
  if (CanStart()) StartNext(now);
  changed_.notify_all();
}

void SnapQueue::FireSoftwareTrigger() {
  const Lock lock(mutex_);
  if (trigger_.mode == SdkTriggerMode::kFrame) OnTrigger();
}

void SnapQueue::DriveEdge(SdkEdge edge) {
  const Lock lock(mutex_);
  if (trigger_.mode == SdkTriggerMode::kFreeRunning) return;
  if (edge == trigger_.edge) {
    OnTrigger();
  } else if (trigger_.mode == SdkTriggerMode::kStartStop && Stalled()) {
    // The opposite edge closes the open frame. As kCut it counts as ended, and its wait reports
    // kSdkImageIncomplete with the lines so far.
    At(started_ - 1).fault.kind = FrameFault::kCut;
    changed_.notify_all();
  }
}

// Waiting

// Every waiter wakes by itself when a snap falls due, so starting it needs no notification.
template <typename Condition>
bool SnapQueue::WaitUntil(Lock& lock, int timeoutMs, Condition condition) {
  TimePoint now = Clock::now();
  // A negative time-out waits without end; with 0 the condition is still tested once.
  const TimePoint deadline = timeoutMs < 0 ? kNever : now + std::chrono::milliseconds(timeoutMs);
  for (;; now = Clock::now()) {
    StartDueSnaps(now);
    if (condition()) return true;
    if (now >= deadline) return false;
    // With 100 ms left and a snap due in 40 ms, it sleeps for 40 ms, starts the snap and tests
    // again.
    const TimePoint wake = std::min(deadline, NextStart());
    if (wake == kNever) {
      changed_.wait(lock);
    } else {
      changed_.wait_until(lock, wake);
    }
  }
}

// A lost snap stays outstanding until a later one has something to report.
int SnapQueue::FirstNotLost() {
  int position = 0;
  while (position < started_ && At(position).fault.kind == FrameFault::kLost) ++position;
  return position;
}

int SnapQueue::Wait(int timeoutMs, SdkSnapInfo& info, std::uint64_t* given) {
  Lock lock(mutex_);
  // HoldWait(2) lets two waits pass and holds the third until ReleaseWait.
  if (passing_ && (*passing_)-- == 0) {
    passing_.reset();
    held_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !held_; });
  }
  // An empty queue counts as aborted, so a wait with nothing pushed returns at once.
  const auto aborted = [&, flushes = flushes_] { return count_ == 0 || flushes_ != flushes; };
  // An open snap has no result yet. With a lost snap and an open one behind it, 1 < 2 - 1 is
  // false, and the wait goes on.
  const auto ended = [&] { return FirstNotLost() < started_ - (Stalled() ? 1 : 0); };
  const bool done = WaitUntil(lock, timeoutMs, [&] { return aborted() || ended(); });
  if (given) *given = queued_;
  if (!done) return TimeOut(lock, info);
  if (aborted()) return kSdkWaitAborted;
  DropOldest(FirstNotLost());
  return Complete(lock, info);
}

// The snap stays queued; the lines it has got so far are in its buffer, and `info` tells of them.
int SnapQueue::TimeOut(Lock& lock, SdkSnapInfo& info) {
  const Snap snap = At(0);
  counters_.lines = snap.lines;
  counters_.status = snap.fault.kind == FrameFault::kStall ? kStatusRunning : kStatusWaiting;
  info = InfoOf(snap, kSdkTimeout);
  Store(lock, snap, snap.lines);
  return kSdkTimeout;
}

int SnapQueue::Complete(Lock& lock, SdkSnapInfo& info) {
  // This is a copy because DropOldest frees the slot, which a push may fill once Store has
  // unlocked the queue.
  const Snap snap = At(0);
  const bool failsWait = snap.fault.kind == FrameFault::kWaitCode;
  // Here the snap stays queued, so later waits time out on it too until it is aborted.
  if (failsWait && snap.fault.value == kSdkTimeout) return TimeOut(lock, info);
  DropOldest(1);
  counters_.lines = snap.lines;
  counters_.status = kStatusEnded;
  if (failsWait) {
    info = InfoOf(snap, snap.fault.value);
    return snap.fault.value;
  }

  if (snap.stored) {
    const std::scoped_lock stored(storeMutex_);  // EndLate may still be at it
  } else {
    Store(lock, snap, snap.lines);
  }
  info = InfoOf(snap, ResultWord(snap.fault));
  return kSdkOk;
}

SdkSnapInfo SnapQueue::InfoOf(const Snap& snap, int result) {
  return {.timeStampUs = snap.timeStampUs,
          .byteCount = static_cast<std::uint32_t>(snap.order.Size(snap.lines)),
          .snapId = snap.id + (snap.fault.kind == FrameFault::kWrongId ? snap.fault.value : 0),
          .result = static_cast<std::uint16_t>(result),
          .lineCount = static_cast<std::uint32_t>(snap.lines)};
}

// The frame ends as the abort comes, too late to be stopped: the next wait gets its result.
void SnapQueue::EndLate(Lock& lock) {
  Snap& snap = At(0);
  snap.fault.kind = FrameFault::kNone;
  snap.lines = snap.order.height;
  snap.stored = true;
  const Snap ended = snap;
  // The woken wait cannot go on before Store gives up `mutex_`. By then Store holds `storeMutex_`,
  // so Complete waits until the frame is written.
  changed_.notify_all();
  Store(lock, ended, ended.lines);
}

// Gives up the queue's lock, so that the next snap can be queued meanwhile, but only after taking
// the one that makes an abort wait. `snap` is a copy, which the queue may reuse meanwhile.
void SnapQueue::Store(Lock& lock, const Snap& snap, int lines) {
  const std::scoped_lock storing(storeMutex_);
  lock.unlock();
  if (lines > 0) camera_.Deliver(snap.order, lines, snap.frame);
}

// Events

void SnapQueue::ResetFrameStarts() {
  const Lock lock(mutex_);
  // Starts that fell due before the reset are counted first, and so are wiped with the others.
  StartDueSnaps(Clock::now());
  frameStarts_ = 0;
  ++eventResets_;
  changed_.notify_all();
}

bool SnapQueue::TakeFrameStart(int timeoutMs) {
  Lock lock(mutex_);
  // Listening begins here; earlier starts were not counted.
  if (!frameStarts_) {
    frameStarts_ = 0;
    changed_.notify_all();
  }
  const std::uint64_t resets = eventResets_;
  // A reset ends the wait early, and the result is false unless a frame has started since.
  WaitUntil(lock, timeoutMs, [&] { return frameStarts_ > 0u || eventResets_ != resets; });
  if (frameStarts_.value_or(0) == 0) return false;
  --*frameStarts_;
  return true;
}

// The control interface

void SnapQueue::AddFault(FrameFault fault) {
  const Lock lock(mutex_);
  // Snaps that are already due start without the new fault.
  StartDueSnaps(Clock::now());
  faults_.push_back(fault);
}

int SnapQueue::Count() {
  const Lock lock(mutex_);
  // Started snaps are included until they are dropped.
  return count_;
}

bool SnapQueue::WaitForCount(int count, int timeoutMs) {
  Lock lock(mutex_);
  return WaitUntil(lock, timeoutMs, [&] { return count_ >= count; });
}

void SnapQueue::HoldWait(int passing) {
  const Lock lock(mutex_);
  passing_ = passing;
}

bool SnapQueue::WaitForHeldWait(int timeoutMs) {
  Lock lock(mutex_);
  return WaitUntil(lock, timeoutMs, [&] { return held_; });
}

void SnapQueue::ReleaseWait() {
  {
    const Lock lock(mutex_);
    held_ = false;
  }
  changed_.notify_all();
}

bool SnapQueue::WaitForListener(int timeoutMs) {
  Lock lock(mutex_);
  // There is a value from the first TakeFrameStart or ResetFrameStarts until the next Restart.
  return WaitUntil(lock, timeoutMs, [&] { return frameStarts_.has_value(); });
}

}  // namespace qx::board
