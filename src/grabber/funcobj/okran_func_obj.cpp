#include "grabber/funcobj/okran_func_obj.h"

#include <algorithm>
#include <chrono>
#include <span>

#include "grabber/funcobj/grabber_request.h"
#include "os/clock.h"
#include "runtime/thread/stop_watch.h"

namespace qx {
namespace {

constexpr int kAbortTimeout_ms = 1000;
// As long as a snap takes to be handed to the board, at the most.
constexpr std::chrono::milliseconds kStartPatience{100};
constexpr int kEventWait_ms = 200;
constexpr char kInitFailed[] = "%s(%d) failed (exception: %s(%d))\n";

constexpr DictEntry kTriggerModes[] = {{"Off", TriggerMode::kOff},
                                       {"OnFallingEdge", TriggerMode::kOnFallingEdge},
                                       {"OnRisingEdge", TriggerMode::kOnRisingEdge},
                                       {"Periodically(SW)", TriggerMode::kPeriodically},
                                       {"OnDemand(SW)", TriggerMode::kOnDemand}};

void ProgramTrigger(SdkDevice& device, const Trigger& trigger) {
  using enum TriggerMode;
  const TriggerMode mode = trigger.mode;
  if (trigger.IsStartStop()) {
    device.SetTriggerMode(SdkTriggerMode::kStartStop);
    device.SetTriggerEdge(mode == kStartOnRisingStopOnFallingEdge ? SdkEdge::kRising
                                                                  : SdkEdge::kFalling);
    return;
  }
  device.SetTriggerPeriod(mode == kPeriodically ? trigger.period_ms : 0);
  if (mode == kOnFallingEdge) device.SetTriggerEdge(SdkEdge::kFalling);
  if (mode == kOnRisingEdge) device.SetTriggerEdge(SdkEdge::kRising);
  device.SetTriggerMode(mode == kOff ? SdkTriggerMode::kFreeRunning : SdkTriggerMode::kFrame);
}

// Of a time-out that has run for `waited`; 0 stays no limit. At least a millisecond, so that a
// frame that is in already is taken.
int TimeLeft_ms(int timeout_ms, const CStopWatch& waited) {
  if (timeout_ms == 0) return 0;
  return std::max(timeout_ms - static_cast<int>(waited.Elapsed() * 1000), 1);
}

// How far `id` lies after `reference`; ids wrap.
std::int32_t Offset(std::uint32_t id, std::uint32_t reference) {
  return static_cast<std::int32_t>(id - reference);
}

snap_match::Report ReportOf(int result, bool arrived) {
  if (!arrived) return snap_match::Report::kFailed;
  if (result == kSdkOk) return snap_match::Report::kWhole;
  return result == kSdkImageIncomplete ? snap_match::Report::kIncomplete
                                       : snap_match::Report::kFailed;
}

// Runs a part of the set-up whose failure is only logged.
void LoggingSetUp(const LogMsgWriter& log, const std::string& function, const char* wording,
                  CComponentRef list, FunctionRef<void()> body) {
  try {
    body();
  } catch (const Eqx& error) {
    log.writeError(wording, function.c_str(), list.Handle(), error.what(), error.getErrorCode());
  }
}

}  // namespace

COkranFuncObj::COkranFuncObj(CDriver& owner, std::string className, CQxSDK& sdk)
    : CqxSDKGrabberFuncObj(owner, std::move(className), sdk) {
  constexpr char kFunction[] = "qx::COkranFuncObj::COkranFuncObj";
  if (!sdk.Kernel().HasCallEntry()) Log().writeError("%s: qxKernelCallFunc not found", kFunction);
  if (!sdk.Kernel().HasReadEntry())
    Log().writeError("%s: qxKernelGetNodePropS not found", kFunction);
  eventThread_.SetPriority(ThreadPriority::kTimeCritical);
}

CComponentRef COkranFuncObj::CreateBase() {
  const CComponentRef list = CGrabberFuncObj::CreateBase();
  AddProperty(list, IntProperty{.index = camera_entry::kTriggerMode,
                                .name = "TriggerMode",
                                .dictionary = kTriggerModes,
                                .value = TriggerMode::kOff,
                                .onChange = CreateHandler<&COkranFuncObj::TriggerChanged>(
                                    "OKRANTriggerHandler@ii")});
  AddProperty(list, IntProperty{.index = camera_entry::kSoftwareTriggerPeriod,
                                .name = "SoftwareTriggerPeriod_ms",
                                .flags = kReadWrite,
                                .min = 0,
                                .max = 10000,
                                .value = 100});
  return list;
}

void COkranFuncObj::TriggerChanged(CComponentRef mode) {
  mode.EntryAt(camera_entry::kSoftwareTriggerPeriod)
      .SetHidden(mode.ReadAs<TriggerMode>() != TriggerMode::kPeriodically);
}

CComponentRef COkranFuncObj::CreateIOSubSystem(std::unique_ptr<BoardIO> io, BoardIO::Names outputs,
                                               BoardIO::Names inputs) {
  io_ = std::move(io);
  LoggingFailure(Log(), "qx::COkranFuncObj::CreateIOSubSystem", kExceptionWording,
                 [&] { io_->CreateIOSubSystem(outputs, inputs); });
  io_->AttachIOHandlers();
  return io_->IOList();
}

void COkranFuncObj::InitExternalListAccess(CComponentRef driverData) {
  LoggingSetUp(Log(), "qx::COkranFuncObj::InitExternalListAccess", kInitFailed, driverData, [&] {
    CGrabberFuncObj::InitExternalListAccess(driverData);
    io_->ProgramBoard();
  });
  LoggingSetUp(Log(), QualifiedName("InitExternalListAccess"), InitFailureWording(), driverData,
               [&] { InitBoard(); });
  // A stored setting may have enabled the event before the board was open.
  RunEventThread(Owner().IsEventEnabled(EventType::kFrameStart));
}

const char* COkranFuncObj::InitFailureWording() const { return kInitFailed; }

void COkranFuncObj::Close() {
  RunEventThread(false);
  CqxSDKGrabberFuncObj::Close();
}

// ---- Programming ----

bool COkranFuncObj::ApplyTrigger(const Trigger& trigger) {
  // The flag follows what the board was told, which a snap that is queued may still wait for.
  return trigger_.Apply(trigger, [&] {
    ProgramTrigger(*sdk_.Device(), trigger);
    if (!sdk_.Accepted()) return false;
    softwareTrigger_ = trigger.mode == TriggerMode::kOnDemand;
    return true;
  });
}

bool COkranFuncObj::ApplyVideoChannel(int channel) {
  return Apply(videoChannel_, channel,
               [&] { sdk_.Device()->SelectVideoChannel(static_cast<std::uint16_t>(channel + 1)); });
}

bool COkranFuncObj::ApplyPixelFormat(TImageBufferPixelFormat format) {
  return pixelFormat_.Apply(format, [&] { return sdk_.SetPixelFormat(format); });
}

bool COkranFuncObj::SetLineMode(ScanMode mode) {
  return scanMode_.Apply(mode, [&] {
    return sdk_.Kernel().SetProperty(kSdkNodeLineMode, mode == ScanMode::kLine ? "1" : "0") >= 0;
  });
}

// What the record of the applied settings starts with. Its video channel is 1, from which a
// request's channel 0 therefore differs.
void COkranFuncObj::PresumeOpeningSettings() {
  trigger_.Presume(Trigger{});
  videoChannel_.Presume(1);
  pixelFormat_.Presume(ibpfMono8);
  scanMode_.Presume(ScanMode::kArea);
}

void COkranFuncObj::ForgetSettings() {
  trigger_.Forget();
  videoChannel_.Forget();
  pixelFormat_.Forget();
  scanMode_.Forget();
}

// ---- Waiting for a frame ----

int COkranFuncObj::WaitForImage(CProcHead& request, const CGrabberData& data) {
  keptLines_.reset();
  const int result = AwaitOwnFrame(request, data);
  static_cast<ProcHeadOKRAN&>(request).SetLineCount(snapInfo_.lineCount);
  return result;
}

// The board hands back its snaps' outcomes in order, each with the id that its request gave it.
// But it may lose a snap, misnumber one, or end one after all that a time-out aborted too late. An
// outcome with this request's id decides it at once. Any other is kept, with those that have ended
// after it, and the ids of them all tell which is whose (see snap_matcher.h). Each request thereby
// costs only itself, and capture comes back in step with the board by itself.
int COkranFuncObj::AwaitOwnFrame(CProcHead& request, const CGrabberData& data) {
  const CStopWatch waited;
  bool triggered = false;
  const auto wait = [&] {
    // Fired once: after a late frame was dropped, this request's own has begun.
    if (softwareTrigger_ && !std::exchange(triggered, true)) {
      sdk_.Device()->SetOutput(kSdkSoftwareTrigger, 1);
    }
    return AwaitOutcome(request, TimeLeft_ms(data.timeout_ms, waited));
  };

  const std::uint32_t own = SnapIdOf(request);
  deciding_ = own;
  std::erase_if(named_,
                [own](const SnapOutcome& named) { return Offset(named.info.snapId, own) < 0; });
  bool rematched = false;
  // What the look after the last request took from the board, where this request's wait would
  // have found it first, is told as that wait would be.
  std::optional<SnapOutcome> came;
  if (std::exchange(lookedAhead_, false) && ahead_.size() == 1 &&
      ahead_.front().info.snapId == own && behind_.front() == 0) {
    came = ahead_.front();
    ahead_.clear();
    behind_.assign(1, 0);
  }
  for (bool mustWait = false;;) {
    if (came || ahead_.empty() || mustWait) {
      SnapOutcome outcome = came ? *std::exchange(came, std::nullopt) : wait();
      if (outcome.noneOutstanding) return kSdkWaitAborted;
      if (!outcome.arrived && outcome.result == kSdkTimeout) {
        snapInfo_ = outcome.info;
        switch (OwnerOf(outcome.info.snapId, request)) {
          case SnapOwner::kRequest:
            ForgetAhead();  // all came before this request's snap
            return EndTimedOutSnap(request);
          case SnapOwner::kLaterRequest:
            // Its snap has ended or was lost, and what is kept may be its own: match again, now
            // that the board shows a later snap queued.
            if (!ahead_.empty() && !std::exchange(rematched, true)) {
              mustWait = false;
              continue;
            }
            ForgetAhead();
            return kSdkTimeout;  // that snap stays queued
          case SnapOwner::kEarlierRequest:
            // A finished request's snap that is still queued holds up this one's: it goes.
            AbortOldestSnap();
            NoteStray(outcome.info.snapId);
            continue;  // wait on for this request's own, within what is left of its time-out
        }
      }
      if (ahead_.empty() && outcome.info.snapId == own && !HadLeft(outcome, own) &&
          !NextHasLeft(own)) {
        std::optional<SnapOutcome> next;
        int onBoard = 0;  // of this request's snap and the later ones, before the look
        if (MayBeLaterSnaps(outcome, own)) {
          // While the worker hands no snap to the board, the look tells of those that it had.
          const std::lock_guard still(startedSnaps_.Handing());
          onBoard = startedSnaps_.Queued(own);
          next = AwaitOutcome(request, std::nullopt);
        }
        const bool timedOut =
            next && !next->noneOutstanding && !next->arrived && next->result == kSdkTimeout;
        // Nothing queued tells that a later snap has left only where the board had one.
        const bool nothingLater = next && next->noneOutstanding && onBoard < 2;
        // A later snap's outcome: the next request's wait would have found it first.
        const bool laterEnded =
            next && !next->noneOutstanding && !timedOut && Offset(next->info.snapId, own) > 0;
        if (!next || nothingLater || laterEnded || (timedOut && !TellsNextSnapLeft(*next, own))) {
          ForgetStrays();  // once a later snap has ended, no earlier one can
          if (laterEnded) {
            TakeAhead(std::move(*next));
            lookedAhead_ = true;
          }
          return Deliver(request, data, outcome);
        }
        // For the matching, with what the look found.
        TakeAhead(std::move(outcome));
        if (!timedOut && !next->noneOutstanding) TakeAhead(std::move(*next));
        continue;
      }
      TakeAhead(std::move(outcome));
      mustWait = false;
      continue;
    }

    const snap_match::Decision decision = Match(request);
    if (decision.verdict == snap_match::Verdict::kWait) {
      mustWait = true;  // this request's snap has not ended yet
      continue;
    }
    // Copies, before what is behind goes.
    const bool take = decision.verdict == snap_match::Verdict::kTake;
    const SnapOutcome taken = take ? ahead_[decision.reported] : SnapOutcome{};
    const bool ownKnown = decision.own >= 0;
    const SnapOutcome misnumbered = ownKnown ? ahead_[decision.own] : SnapOutcome{};
    LeaveBehind(decision.behind, own);
    if (take) {
      if (taken.info.snapId == own) ForgetStrays();
      return Deliver(request, data, taken);
    }
    if (!ownKnown || misnumbered.arrived) NoteLostImage();  // no request gets its frame
    if (decision.mayStillEnd) NoteStray(own);
    if (!ownKnown) {
      snapInfo_ = {.snapId = own};
      return kSdkWaitAborted;
    }
    // Its own snap's outcome, misnumbered: a failed wait still tells why.
    snapInfo_ = misnumbered.info;
    if (!misnumbered.arrived) return misnumbered.result;
    CheckForIDOverruns(request);
    return kSdkWaitAborted;
  }
}

// With this request's outcome just taken, a time-out that names a snap further on than the next
// shows that the next snap has left while none after it has ended, where the snap named is surely
// still queued: it was not lost, which is for the matching, as is an earlier snap still queued. A
// snap named with lines, or without a time stamp, has not ended; one named with neither may be one
// whose wait failed with the code of a time-out, before which a lost one leaves as well: the
// outcome is then taken as its own.
bool COkranFuncObj::TellsNextSnapLeft(const SnapOutcome& timeOut, std::uint32_t own) {
  const std::int32_t offset = Offset(timeOut.info.snapId, own);
  return offset < 1 || (offset > 1 && SurelyQueued(timeOut.info));
}

// A time-out's snap that has lines, or has not started (the board stamps a snap as it starts),
// cannot be one whose wait failed with the code of a time-out.
bool COkranFuncObj::SurelyQueued(const SdkSnapInfo& timeOut) {
  return timeOut.lineCount > 0 || timeOut.timeStampUs == 0;
}

// An outcome taken after this request's snap had left the board is another snap's, whatever id it
// carries.
bool COkranFuncObj::HadLeft(const SnapOutcome& outcome, std::uint32_t own) {
  return outcome.settled && Offset(*outcome.settled, own) >= 0;
}

// Once the next snap has left the board as well, which of the outcomes taken before is whose is
// for the matching: the last snap that left ended with one of them.
bool COkranFuncObj::NextHasLeft(std::uint32_t own) const {
  return settled_ && Offset(*settled_, own) > 0;
}

// A whole frame with this request's id may be the next snap's, numbered one behind, after this
// request's own was lost, but only where a later snap had been started when it came. A look at the
// board, which costs no wait, tells: the next snap is still queued unless it has ended, or left
// with no later one ended, which a lost snap cannot. A frame that is not whole carries its own
// snap's id.
bool COkranFuncObj::MayBeLaterSnaps(const SnapOutcome& outcome, std::uint32_t own) const {
  if (!outcome.arrived || outcome.result != kSdkOk) return false;
  return Offset(startedSnaps_.Newest(own), own) > 0;
}

// What the matches of the decided request leave for the next. Of the outcomes that are behind in
// all of them the last stays if it has a later request's id, which it may be named by.
void COkranFuncObj::LeaveBehind(const snap_match::Behind& behind, std::uint32_t decided) {
  behind_.assign(behind.begin(), behind.begin() + std::ssize(ahead_) + 1);
  const auto first =
      std::ranges::find_if(behind_, [](int cost) { return cost < snap_match::kNever; });
  auto gone = first - behind_.begin();
  if (gone > 0 && Offset(ahead_[gone - 1].info.snapId, decided) > 0) --gone;
  EraseAhead(gone);
  behind_.erase(behind_.begin(), behind_.begin() + gone);
}

// The oldest outcome kept goes; `cost` is what explaining it by no snap costs.
void COkranFuncObj::ForgetOldestAhead(int cost) {
  EraseAhead(1);
  behind_[1] = std::min(behind_[1], behind_[0] + cost);
  behind_.erase(behind_.begin());
}

void COkranFuncObj::ForgetAhead() {
  EraseAhead(std::ssize(ahead_));
  behind_.assign(1, 0);
}

// The first `count` kept outcomes go. Those with the id of the request being decided or a later
// one are noted, as that request's snap may be the one that ended so.
void COkranFuncObj::EraseAhead(std::ptrdiff_t count) {
  for (const SnapOutcome& outcome : std::span(ahead_).first(count)) {
    ForgetStray(outcome.info.snapId);  // a snap ends once
    if (Offset(outcome.info.snapId, deciding_) < 0) continue;
    if (named_.size() == named_.capacity()) named_.erase(named_.begin());
    named_.push_back(outcome);
  }
  ahead_.erase(ahead_.begin(), ahead_.begin() + count);
}

// Of `outcome` and every outcome seen that carries `snapId`, the one that reports least: which of
// them is the snap's own may be in doubt, and a doubt may cost a frame but never reports one as
// whole that is not.
auto COkranFuncObj::LeastNaming(std::uint32_t snapId, const SnapOutcome& outcome) const
    -> SnapOutcome {
  const SnapOutcome* least = &outcome;
  const auto weigh = [&](const SnapOutcome& other) {
    if (other.info.snapId == snapId &&
        ReportOf(other.result, other.arrived) < ReportOf(least->result, least->arrived)) {
      least = &other;
    }
  };
  std::ranges::for_each(ahead_, weigh);
  std::ranges::for_each(named_, weigh);
  return *least;
}

// The outcome that decides the request, unless another that names it reports less.
int COkranFuncObj::Deliver(CProcHead& request, const CGrabberData& data, const SnapOutcome& taken) {
  const SnapOutcome outcome = LeastNaming(SnapIdOf(request), taken);
  snapInfo_ = outcome.info;
  if (outcome.lines) keptLines_ = outcome.lines;
  if (!outcome.arrived) return outcome.result;
  if (outcome.result == kSdkOk && data.trigger.IsStartStop()) {
    Log().writeError("%s: Start/Stop mode: Number of lines are reached before stop event.\n",
                     "qx::COkranFuncObj::WaitForImage");
  }
  CheckForIDOverruns(request);  // stamps the frame's time, and logs an id that is not its own
  return JudgeOwnFrame(request, data, outcome.result);
}

// Keeps an outcome for the request that it concerns. The board's line counter tells of the snap
// last waited for, so an incomplete frame's lines are read now; one kept again keeps what the board
// may have had when it was taken.
void COkranFuncObj::TakeAhead(SnapOutcome outcome) {
  if (outcome.arrived && outcome.result == kSdkImageIncomplete) outcome.lines = ReadLineCounter();
  if (outcome.newestStarted == 0) outcome.newestStarted = startedSnaps_.Newest(outcome.info.snapId);
  if (ahead_.size() == ahead_.capacity()) ForgetOldestAhead(1);
  ahead_.push_back(std::move(outcome));
  behind_.push_back(snap_match::kNever);  // no earlier snap's, before it is matched
}

// Takes from the board what has ended since, and what is queued next, and matches it all.
snap_match::Decision COkranFuncObj::Match(const CProcHead& request) {
  // Outcomes not yet attributed: as many as the board can hold, so that no edge of what is seen
  // decides between a run of lost snaps and as many misnumbered ones.
  constexpr int kLookAhead = snap_match::kMaxOutcomes;
  const std::uint32_t own = SnapIdOf(request);
  const auto offset = [own](std::uint32_t id) { return Offset(id, own); };

  snap_match::Seen seen;
  for (;;) {
    // Those that may be this request's or a later one's.
    const auto first = std::ranges::find_if(behind_, [](int c) { return c < snap_match::kNever; });
    const auto open = std::ssize(ahead_) - (first - behind_.begin());
    if (open >= kLookAhead || ahead_.size() == ahead_.capacity()) break;
    // A snap that the worker is handing to the board is weighed once the board surely has it, so
    // that a look that finds nothing outstanding tells that it has left as well.
    startedSnaps_.AwaitQueued(kStartPatience);
    const int startedBefore = startedSnaps_.Queued(own);
    SnapOutcome next = AwaitOutcome(request, std::nullopt);
    if (next.noneOutstanding) {
      // A snap that the worker is handing to the board may end any moment: look again then.
      if (startedSnaps_.Count(own) > startedBefore && startedSnaps_.AwaitQueued(kStartPatience)) {
        continue;
      }
      break;  // nothing is queued: those have all ended or were lost
    }
    if (!next.arrived && next.result == kSdkTimeout) {
      seen.pending = offset(next.info.snapId);
      seen.pendingQueued = SurelyQueued(next.info);
      seen.newestStarted = offset(next.newestStarted);
      break;
    }
    TakeAhead(std::move(next));
  }

  std::array<snap_match::Outcome, kSdkMaxQueuedSnaps> outcomes;
  for (int i = 0; i < std::ssize(ahead_); ++i) {
    const SnapOutcome& outcome = ahead_[i];
    outcomes[i] = {.id = offset(outcome.info.snapId),
                   .report = ReportOf(outcome.result, outcome.arrived),
                   .newestStarted = offset(outcome.newestStarted),
                   .settled = outcome.settled ? offset(*outcome.settled) : snap_match::kNoneLeft};
  }
  std::array<int, StartedSnaps::kCapacity> started;
  seen.outcomes = std::span(outcomes).first(ahead_.size());
  seen.behind = behind_;
  seen.started = std::span(started).first(startedSnaps_.From(own, started));
  seen.settled = settled_ ? offset(*settled_) : snap_match::kNoneLeft;
  seen.earlierMayEnd = !strays_.empty();
  std::array<int, kSdkMaxQueuedSnaps> strays;
  for (std::size_t i = 0; i < strays_.size() && i < strays.size(); ++i) {
    strays[i] = offset(strays_[i]);
  }
  seen.strays = std::span(strays).first(std::min(strays_.size(), strays.size()));
  return snap_match::Decide(seen);
}

// One wait on the board; without a time-out, only a look. A record that the board leaves as it is
// tells of this request's snap. A look that finds nothing outstanding tells that every snap the
// board had before has left it, which is kept for the outcomes that come after. (A wait that finds
// none ends its request at once; it is not asked, so that a wait in step costs nothing more.)
auto COkranFuncObj::AwaitOutcome(const CProcHead& request, std::optional<int> timeout_ms)
    -> SnapOutcome {
  const std::optional<std::uint32_t> queued =
      timeout_ms ? std::nullopt : startedSnaps_.NewestQueued();
  SnapOutcome outcome{.info = {.snapId = SnapIdOf(request)}, .settled = settled_};
  outcome.result = timeout_ms ? sdk_.WaitForSnap(*timeout_ms, outcome.info, &outcome.arrived)
                              : sdk_.PollSnap(outcome.info, &outcome.arrived);
  // Read before the next call on the board: the snaps that may have brought it are those that
  // were on their way to the board by the time it came back.
  outcome.newestStarted = startedSnaps_.Newest(outcome.info.snapId);
  // A wait that ends the oldest snap with that code tells of it in the record, as any failed wait
  // does; one that had nothing to wait for leaves the record as it is.
  outcome.noneOutstanding = outcome.result == kSdkWaitAborted &&
                            outcome.info.result != static_cast<std::uint16_t>(kSdkWaitAborted);
  if (outcome.noneOutstanding && queued && (!settled_ || Offset(*queued, *settled_) > 0)) {
    settled_ = queued;
  }
  // A time-out names the oldest queued snap, which has not ended, nor has any after it: none of
  // the outcomes kept is theirs.
  if (!outcome.arrived && outcome.result == kSdkTimeout) {
    const std::uint32_t before = outcome.info.snapId - 1;
    for (SnapOutcome& kept : ahead_) {
      if (Offset(kept.newestStarted, before) > 0) kept.newestStarted = before;
    }
  }
  return outcome;
}

void COkranFuncObj::AbortOldestSnap() {
  if (sdk_.Device()->AbortSnap(SdkAbortMode::kOldest, kAbortTimeout_ms) == kSdkTimeout) {
    Log().writeError("%s: * qxAbortSnap(2,) failed\n", "qx::COkranFuncObj::WaitForImage");
  }
}

// The frame that this request's own snap has brought, judged by its result word.
int COkranFuncObj::JudgeOwnFrame(CProcHead& request, const CGrabberData& data, int result) {
  if (!data.trigger.IsStartStop()) return result;
  if (result == kSdkOk) return kSdkImageIncomplete;  // the buffer was full before the stop edge
  if (result == kSdkImageIncomplete) {
    // The stop edge came first: in this mode that is a whole frame.
    CImageLayout2D& layout = *request.layout;
    const std::int64_t lines = std::int64_t{snapInfo_.byteCount} / layout.LinePitch();
    layout.Relabel(layout.Format(), layout.Width(),
                   static_cast<int>(std::min<std::int64_t>(lines, layout.Height())));
    return kSdkOk;
  }
  return result;
}

// This request's own snap has not ended in time. A frame that had begun is incomplete rather than
// timed out. The abort may come too late for it, and the next wait then gets it.
int COkranFuncObj::EndTimedOutSnap(const CProcHead& request) {
  LogHWSnapInfo(request);
  const bool begun = sdk_.Kernel().ReadProperty(kSdkNodeLineCount).value_or(0) != 0;
  AbortOldestSnap();
  NoteStray(SnapIdOf(request));
  return begun ? kSdkImageIncomplete : kSdkTimeout;
}

std::optional<int> COkranFuncObj::GetCapturedLineCount() {
  if (keptLines_) return *std::exchange(keptLines_, std::nullopt);
  return ReadLineCounter();
}

std::optional<int> COkranFuncObj::ReadLineCounter() {
  const SdkKernel kernel = sdk_.Kernel();
  if (!kernel.HasReadEntry()) return std::nullopt;
  const std::optional<int> lines = kernel.ReadProperty(kSdkNodeLineCount);
  kernel.SetProperty(kSdkNodeLineCount, "0");
  return lines;
}

void COkranFuncObj::LogHWSnapInfo(const CProcHead& request) {
  const SdkKernel kernel = sdk_.Kernel();
  const LogMsgWriter& log = Log();
  if (const std::optional<int> status = kernel.ReadProperty(kSdkNodeSnapStatus)) {
    const auto seen = [&](SdkSnapStatusBits bit) { return *status & bit ? "Yes" : "No"; };
    log.writeError("%s Id:%d HardwareSnapInfo: 0x%x\n", "qx::COkranFuncObj::LogHWSnapInfo",
                   request.SequenceNumber(), *status);
    log.writeError("Request: %s \n", seen(kSdkStatusRequest));
    log.writeError("VSync: %s \n", seen(kSdkStatusVSync));
    log.writeError("HSync: %s \n",
                   *status & kSdkStatusHSyncChecked ? seen(kSdkStatusHSync) : "Not checked");
    log.writeError("Field0: %s \n", seen(kSdkStatusField0));
    log.writeError("Field1: %s \n", seen(kSdkStatusField1));
    log.writeError("Started: %s \n", seen(kSdkStatusStarted));
    log.writeError("Ready: %s \n", seen(kSdkStatusReady));
    kernel.SetProperty(kSdkNodeSnapStatus, "0");
  }
  if (const std::optional<int> count = kernel.ReadProperty(kSdkNodeTriggerCount)) {
    log.writeError("TriggerCnt: %i\n", *count);
  }
}

// ---- Hardware events ----

int COkranFuncObj::EventSettingsChanged() {
  RunEventThread(Owner().IsEventEnabled(EventType::kFrameStart));
  return CDeviceFuncObj::EventSettingsChanged();
}

void COkranFuncObj::RunEventThread(bool run) {
  const std::lock_guard lock(eventThreadMutex_);
  if (!run) {
    eventThread_.Stop();
  } else if (SdkDevice* const device = sdk_.Device(); device && !eventThread_.IsStarted()) {
    device->ResetEvents();  // from here on no frame start is missed, and no older one is reported
    eventThread_.Start([this](std::stop_token stop) { EventThreadLoop(stop); },
                       [device] { device->ResetEvents(); });
  }
}

void COkranFuncObj::EventThreadLoop(std::stop_token stop) {
  while (!stop.stop_requested()) {
    const int events = sdk_.Device()->WaitForEvent(kSdkEventFrameStart, kEventWait_ms, 0);
    if (events != kSdkTimeout && (events & kSdkEventFrameStart)) {
      Owner().RaiseEvent(EventType::kFrameStart, 0, os::TickCount());
    }
  }
}

}  // namespace qx
