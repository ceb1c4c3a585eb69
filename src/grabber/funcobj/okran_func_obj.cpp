#include "grabber/funcobj/okran_func_obj.h"

#include <algorithm>

#include "grabber/funcobj/grabber_request.h"
#include "os/clock.h"
#include "runtime/thread/stop_watch.h"

namespace qx {
namespace {

constexpr int kAbortTimeout_ms = 1000;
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
  const int result = AwaitOwnFrame(request, data);
  static_cast<ProcHeadOKRAN&>(request).SetLineCount(snapInfo_.lineCount);
  return result;
}

// Every frame that arrives is checked, complete or not: a lost frame would otherwise hand its
// request the next one's, and each of them the other's result. An earlier request's frame that
// comes late is dropped, and this request's own is waited for in what is left of its time.
int COkranFuncObj::AwaitOwnFrame(CProcHead& request, const CGrabberData& data) {
  const CStopWatch waited;
  const bool startStop = data.trigger.IsStartStop();
  int result = snapInfo_.result;
  bool arrived = true;  // after a lost frame, the next one has come with it
  if (!imageLost_) {
    if (softwareTrigger_) sdk_.Device()->SetOutput(kSdkSoftwareTrigger, 1);
    result = sdk_.WaitForSnap(data.timeout_ms, snapInfo_, &arrived);
  }
  while (arrived) {
    if (result == kSdkOk && startStop) {
      Log().writeError("%s: Start/Stop mode: Number of lines are reached before stop event.\n",
                       "qx::COkranFuncObj::WaitForImage");
    }
    const SnapOwner owner = CheckForIDOverruns(request);
    if (owner == SnapOwner::kRequest) break;
    if (owner == SnapOwner::kLaterRequest) return kSdkWaitAborted;
    // Without a second software trigger: this request's has been fired, and started its frame.
    result = sdk_.WaitForSnap(TimeLeft_ms(data.timeout_ms, waited), snapInfo_, &arrived);
  }

  if (result == kSdkTimeout) return EndTimedOutSnap(request);
  if (!arrived || !startStop) return result;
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

// A frame that had begun is incomplete rather than timed out.
int COkranFuncObj::EndTimedOutSnap(const CProcHead& request) {
  LogHWSnapInfo(request);
  const bool begun = sdk_.Kernel().ReadProperty(kSdkNodeLineCount).value_or(0) != 0;
  if (sdk_.Device()->AbortSnap(SdkAbortMode::kOldest, kAbortTimeout_ms) == kSdkTimeout) {
    Log().writeError("%s: * qxAbortSnap(2,) failed\n", "qx::COkranFuncObj::WaitForImage");
  }
  return begun ? kSdkImageIncomplete : kSdkTimeout;
}

std::optional<int> COkranFuncObj::GetCapturedLineCount() {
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
