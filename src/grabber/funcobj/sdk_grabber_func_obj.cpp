/*
 * Turns capture requests into snaps of the SDK and hands the resulting frames on. The worker's
 * thread programs the board, installs a buffer, starts the snap and pushes the request into
 * queue_; the image generator's thread pops it there, waits for the frame and posts the result. A
 * request that failed to start takes the same way through the queue, so that its result doesn't
 * overtake those of earlier requests. The two threads share pending_, which limits the requests
 * under way, and aborting_, which makes the generator give up requests without waiting. An abort
 * sends an empty capture through the queue and waits until the generator has reached it.
 */
#include "grabber/funcobj/sdk_grabber_func_obj.h"

#include <algorithm>

#include "runtime/error_report.h"
#include "runtime/text.h"

namespace qx {
namespace {

constexpr int kMaxPendingRequests = 50;
// Added to a request's sequence number to make its snap id: request 7 is queued as snap 1007.
constexpr std::uint32_t kFirstSnapId = 1000;

constexpr char kImageGenerator[] = "qx::CqxSDKGrabberFuncObj::ThreadImageGenerator";
constexpr char kInvalidLayout[] = "%s: ERROR! Invalid image layout!\n";

struct Verdict {
  int waitResult;
  const char* message;
  TRequestResult result;
};

// Translates what WaitForImage returned. kSdkOk has no row because AwaitFrame handles it before
// the table is searched; a code without a row becomes kError. Of these failures, kFrameIncomplete
// is the one whose image still goes on to the next step, see PostResult.
constexpr Verdict kVerdicts[] = {
    {kSdkTimeout, "ERR_TIMEOUT", TRequestResult::kTimeout},
    {kSdkNoCamera, "ERR_NO_CAMERA", TRequestResult::kError},
    {kSdkWaitAborted, "WFS_ABORTED", TRequestResult::kRequestAborted},
    {kSdkSnapAborted, "ERR_DSP_SNAP_ABORTED", TRequestResult::kRequestAborted},
    {kSdkFilterParameter, "ERR_DSP_FILTER_PARAM", TRequestResult::kError},
    {kSdkImageIncomplete, "ERR_IMAGE_INCOMPLETE", TRequestResult::kFrameIncomplete},
};

}  // namespace

std::uint32_t CqxSDKGrabberFuncObj::SnapIdOf(const CProcHead& request) {
  return request.SequenceNumber() + kFirstSnapId;
}

CqxSDKGrabberFuncObj::CqxSDKGrabberFuncObj(CDriver& owner, std::string className, CQxSDK& sdk)
    : CGrabberFuncObj(owner, std::move(className)), sdk_(sdk) {
  strays_.reserve(kSdkMaxQueuedSnaps);  // so that noting one never allocates
  ahead_.reserve(kSdkMaxQueuedSnaps);
  named_.reserve(kSdkMaxQueuedSnaps);
  behind_.reserve(kSdkMaxQueuedSnaps + 1);
  imageGenerator_.SetPriority(ThreadPriority::kTimeCritical);
  // Started after the lists are reserved, because the thread works on them. It waits in Pop
  // without a time limit, so a stop request alone would not wake it: closing the queue does.
  if (!imageGenerator_.Start([this](std::stop_token stop) { ThreadImageGenerator(stop); },
                             [this] { queue_.Close(); })) {
    throw EDriver("The image generator's thread could not be started", kErrInternal);
  }
}

void CqxSDKGrabberFuncObj::Close() {
  if (!imageGenerator_.IsStarted()) return;
  // The abort must come before the stop, since it waits for a mark that the running thread has to
  // take from the queue.
  AbortAllRequests();
  imageGenerator_.Stop();
}

// ---- The worker's side ----

bool CqxSDKGrabberFuncObj::CanAcceptRequest() {
  return pending_ < kMaxPendingRequests && Owner().CanAllocateBuffer(BufferMode::kPool);
}

int CqxSDKGrabberFuncObj::Execute(CProcHead& request) {
  const auto& data = DataOf<CGrabberData>(request);
  TRequestResult result = Program(request, data);
  if (result == TRequestResult::kOK && !StartAcquisition(request, data)) {
    result = TRequestResult::kError;
  }
  request.timing.ReachedDevice();
  // Counted before the push: the generator may take the request and count it down at once.
  // StartAcquisition, on the other hand, relies on this request not being counted yet.
  ++pending_;
  queue_.Push({&request, result});  // closed only after the worker has ended
  return kNoError;
}

int CqxSDKGrabberFuncObj::ProcessRequest(CProcHead& request) {
  // Programs the board and installs the buffer but starts no snap, so the result is posted right
  // here, without the queue and without pending_.
  PostResult(request, Program(request, DataOf<CGrabberData>(request)));
  return kNoError;
}

TRequestResult CqxSDKGrabberFuncObj::Program(CProcHead& request, const CGrabberData& data) {
  sdk_.CheckError();  // an earlier operation's error is not a refusal of these settings
  const TRequestResult result = ApplyRequestSettings(data);
  // A buffer is taken from the pool only once the board has accepted the settings, so a refused
  // request holds none.
  return result == TRequestResult::kOK ? PrepareBuffer(request, data) : result;
}

TRequestResult CqxSDKGrabberFuncObj::PrepareBuffer(CProcHead& request, const CGrabberData& data) {
  constexpr char kFunction[] = "qx::CqxSDKGrabberFuncObj::PrepareBuffer";
  if (!request.layout) {
    Log().writeError(kInvalidLayout, kFunction);
    return TRequestResult::kError;
  }
  CImageLayout2D& layout = *request.layout;
  try {
    Owner().InstallBuffer(layout, layout.Format(), layout.Width(), layout.Height(), true,
                          BufferMode::kPool, true);
  } catch (const EBuffer& error) {
    Log().writeError("%s: %s.\n", kFunction, error.what());
    layout.SetBufferSize(0);
    // An exhausted pool is told apart from other buffer errors, which are reported as lack of
    // memory.
    return error.getErrorCode() == kErrNoBufferAvailable ? TRequestResult::kNoBufferAvailable
                                                         : TRequestResult::kNotEnoughMemory;
  }
  layout.SetAttribute(kAttrOffsetX, data.snap.offsetX);
  layout.SetAttribute(kAttrOffsetY, data.snap.offsetY);
  return layout.Buffer() ? TRequestResult::kOK : TRequestResult::kNoBufferAvailable;
}

bool CqxSDKGrabberFuncObj::StartAcquisition(const CProcHead& request, const CGrabberData& data) {
  SnapRequest snap = data.snap;
  snap.buffer = request.layout->Data();
  snap.size = request.layout->DataSize();
  snap.id = SnapIdOf(request);
  // Read before the snap is queued, so that the count describes the board as it was without this
  // snap. pending_ is 0 here when the generator has finished waiting for all earlier requests.
  const std::optional<std::int64_t> triggers = ReadTriggerCount(data);
  frameStartLosses_.Queue(triggers.has_value(), pending_ == 0, triggers.value_or(0));
  StartedSnaps::Start start(startedSnaps_, snap.id);
  // Queuing is signalled from within StartSnap, Queued after it has succeeded. On a refusal the
  // Start object goes out of scope without Queued having been called.
  if (sdk_.StartSnap(snap, [&start] { start.Queuing(); }) != 0) return false;
  start.Queued();
  return true;
}

// Only under a trigger: a free-running camera starts a frame only for a snap.
std::optional<std::int64_t> CqxSDKGrabberFuncObj::ReadTriggerCount(const CGrabberData& data) {
  if (data.trigger.mode == TriggerMode::kOff) return std::nullopt;
  return sdk_.Kernel().ReadProperty(kSdkNodeTriggerCount);
}

// Before the request is handed on, so that the statistics have them when it comes back.
void CqxSDKGrabberFuncObj::CountLostImages(const CProcHead& request) {
  if (const auto triggers = ReadTriggerCount(DataOf<CGrabberData>(request))) {
    frameStartLosses_.Update(*triggers);
  }
  // Both sources are emptied as they are read, so a loss is reported once. The sum is made in 64
  // bits and then capped: in 32 bits, 4294967295 + 2 would come out as 1.
  const std::uint64_t lost =
      std::uint64_t{std::exchange(lostImages_, 0)} + frameStartLosses_.Take();
  if (lost > 0) {
    Owner().CountLostImages(static_cast<std::uint32_t>(std::min<std::uint64_t>(lost, UINT32_MAX)));
  }
}

int CqxSDKGrabberFuncObj::DeviceControl(DeviceControlCode code, std::span<const int>) {
  if (code == DeviceControlCode::kAbortAllRequests) AbortAllRequests();
  // The current trigger count is handed over as the new starting point. Without a count in
  // progress the board isn't asked. Codes other than these two are ignored and still return
  // kNoError.
  if (code == DeviceControlCode::kStatisticsReset && frameStartLosses_.IsCounting()) {
    frameStartLosses_.Forget(sdk_.Kernel().ReadProperty(kSdkNodeTriggerCount));
  }
  return kNoError;
}

// Returns when every request queued so far has been finished.
void CqxSDKGrabberFuncObj::AbortAllRequests() {
  SdkDevice* const device = sdk_.Device();
  if (!device) return;
  // Set before the snaps are aborted, so that requests popped from now on end in AwaitFrame
  // without a wait for frames that won't come. It stays set until the generator has passed the
  // mark.
  aborting_ = true;
  device->AbortSnap(SdkAbortMode::kAll, 0);
  // The mark is a capture without a request. Must not be called on the image generator's own
  // thread, which would then wait for itself to pop the mark. The push fails once the queue is
  // closed, and then there is nothing to wait for.
  if (queue_.Push({})) {
    abortMarkPassed_.Wait();
  } else {
    Log().writeError(
        "%s: Failed to send abort message to event queue. Driver might be shutting down.\n",
        "qx::CqxSDKGrabberFuncObj::AbortAllRequests");
  }
  aborting_ = false;
}

// ---- The image generator ----

void CqxSDKGrabberFuncObj::ThreadImageGenerator(std::stop_token stop) {
  for (Capture capture; queue_.Pop(kInfinite, capture) == PopResult::kItem;) {
    if (!capture.request) {
      // Cleared here and not by the aborting thread: a wait that ended just before the abort could
      // keep an outcome again, and every later request would then be matched with the wrong frame.
      ahead_.clear();
      named_.clear();
      behind_.assign(1, 0);
      ForgetStrays();
      // Signalled after the lists are reset, so that requests queued after the abort start with
      // fresh ones.
      abortMarkPassed_.Set();
    } else if (stop.stop_requested()) {
      Log().writeAlways("%s: Unlocking unprocessed buffer.\n", kImageGenerator);
      capture.request->layout->ReleaseBuffer();
    } else {
      const TRequestResult result = AwaitFrame(capture);
      CountLostImages(*capture.request);
      --pending_;  // first, so that the worker sees the room when the result wakes it
      PostResult(*capture.request, result);
    }
  }
}

TRequestResult CqxSDKGrabberFuncObj::AwaitFrame(const Capture& capture) {
  CProcHead& request = *capture.request;
  if (capture.startResult != TRequestResult::kOK) {
    // The board takes no window without pixels; nothing else tells the user why.
    if (const SnapRequest& snap = DataOf<CGrabberData>(request).snap;
        snap.sourceWidth <= 0 || snap.sourceHeight <= 0) {
      Log().writeError(
          "%s: The capture area of request %d is empty (%d x %d pixels): there is nothing to "
          "capture\n",
          kImageGenerator, request.SequenceNumber(), snap.sourceWidth, snap.sourceHeight);
    } else {
      Log().writeError("%s: Internal error while starting the acquisition for request %d\n",
                       kImageGenerator, request.SequenceNumber());
    }
    return capture.startResult;
  }
  // The abort has already removed this request's snap from the board, so no wait is begun.
  if (aborting_) return TRequestResult::kRequestAborted;
  try {
    request.info.missingData_pc = 0.0;
    const int waitResult = WaitForImage(request, DataOf<CGrabberData>(request));
    if (waitResult != kSdkOk) return JudgeResultValue(request, waitResult);
    // Numbers complete frames without gaps: a failed or incomplete one has returned above and uses
    // up no number.
    request.info.frameNr = frameCount_++;
    return TRequestResult::kOK;
  } catch (...) {
    // An exception costs this one request; the thread goes on with the next.
    Log().writeError("%s: Unknown exception...\n", kImageGenerator);
    return TRequestResult::kError;
  }
}

auto CqxSDKGrabberFuncObj::OwnerOf(std::uint32_t snapId, const CProcHead& request) -> SnapOwner {
  const std::uint32_t expected = SnapIdOf(request);
  // Compares with the id of the previous call, so calls must follow the order of the requests:
  // going back to an older one would flip the toggle. Repeating the same request changes nothing.
  // With the toggle off, request 1005 sees snap 1007 as a later request's and 1003 as an earlier
  // one's.
  if (expected < std::exchange(lastExpectedId_, expected)) wrapToggle_ = !wrapToggle_;
  if (snapId == expected) return SnapOwner::kRequest;
  const bool later = wrapToggle_ ? expected > snapId : snapId > expected;
  return later ? SnapOwner::kLaterRequest : SnapOwner::kEarlierRequest;
}

auto CqxSDKGrabberFuncObj::CheckForIDOverruns(CProcHead& request) -> SnapOwner {
  constexpr char kFunction[] = "qx::CqxSDKGrabberFuncObj::CheckForIDOverruns";
  const std::uint32_t hardware = snapInfo_.snapId;
  const SnapOwner owner = OwnerOf(hardware, request);

  // Taken from snapInfo_, which must already describe the frame just received, and set even if
  // that frame turns out to belong to another request.
  request.info.exposeStart_us = static_cast<int>(snapInfo_.timeStampUs);
  request.info.timeStamp_us = static_cast<std::int64_t>(snapInfo_.timeStampUs);

  if (owner == SnapOwner::kRequest) return owner;
  Log().writeError(owner == SnapOwner::kLaterRequest
                       ? "%s: ERROR: invalid * pProcHead ID %d (%d) Image Lost Overrun %d \n"
                       : "%s: ERROR: invalid * pProcHead ID %d (%d) ProcFuncs lost %d \n",
                   kFunction, hardware, SnapIdOf(request), wrapToggle_);
  return owner;
}

void CqxSDKGrabberFuncObj::NoteStray(std::uint32_t snapId) {
  // Each id is kept once, which helps the list to stay within the capacity reserved in the
  // constructor.
  if (!IsStray(snapId)) strays_.push_back(snapId);
}

bool CqxSDKGrabberFuncObj::IsStray(std::uint32_t snapId) const {
  return std::ranges::find(strays_, snapId) != strays_.end();
}

TRequestResult CqxSDKGrabberFuncObj::JudgeResultValue(CProcHead& request, int waitResult) {
  const Verdict* verdict = std::ranges::find(kVerdicts, waitResult, &Verdict::waitResult);
  const bool known = verdict != std::end(kVerdicts);
  std::string message = known ? verdict->message
                              : sprintfToString("unknown qxWaitForSnap() return value %d(%s)",
                                                waitResult, sdk_.ErrorText());
  // Also sets missingData_pc as a side effect, so it has to run before the result is posted.
  if (waitResult == kSdkImageIncomplete) message += ReportLines(request);
  Log().writeError("%s: %s\n", "qx::CqxSDKGrabberFuncObj::JudgeResultValue", message.c_str());
  return known ? verdict->result : TRequestResult::kError;
}

// Sets the missing share of an incomplete frame, and says how many lines came.
std::string CqxSDKGrabberFuncObj::ReportLines(CProcHead& request) {
  const std::optional<int> lines = GetCapturedLineCount();
  if (!lines) return "( unknown number of lines captured )";
  std::string report = sprintfToString("( lines: %d )", *lines);
  const int height = request.layout->Height();
  if (*lines < height) {
    // With 768 of 1024 lines captured, 25 percent is missing. With all lines or more, the share
    // stays at the 0 that AwaitFrame has set.
    request.info.missingData_pc = 100.0 * (height - *lines) / height;
  } else if (*lines > height) {
    report += sprintfToString("( more lines captured(%d) than expected(%d) )", *lines, height);
  }
  return report;
}

void CqxSDKGrabberFuncObj::PostResult(CProcHead& request, TRequestResult result) {
  request.SetResult(result);
  // An incomplete frame goes on through the following steps like a good one, with its result
  // telling them apart. Other results end the request here, and its buffer is released first. The
  // layout may be null, because PrepareBuffer rejects such a request and its result arrives here
  // too.
  if (result == TRequestResult::kOK || result == TRequestResult::kFrameIncomplete) {
    Owner().RunSteps(*Next(), request);
  } else {
    if (request.layout) request.layout->ReleaseBuffer();
    Owner().PostRequestDone(result, request);
  }
}

// ---- The layout query ----

int CqxSDKGrabberFuncObj::QueryOutputFormatExecute(CProcHead& request) {
  if (!request.layout) {
    Log().writeError(kInvalidLayout, "qx::CqxSDKGrabberFuncObj::QueryOutputFormatExecute");
    return SetLastError(kErrExceptionCaught, "Invalid image layout");
  }
  const CImageLayout2D& captured = *request.layout;
  CImageLayout2D& query = DataOf<CGrabberData>(request).queryLayout;
  // The buffer is made on the first query and reused as long as the layout keeps it.
  if (!query.Buffer()) query.SetBuffer(std::make_unique<CVirtualBuffer>());
  Owner().InstallBuffer(query, captured.Format(), captured.Width(), captured.Height(), false,
                        BufferMode::kHeap, true);
  // From here on the request points to the query layout inside its own data, which has the
  // captured image's format and size. The captured layout must therefore be read before this.
  request.layout = &query;
  return QueryNext(request);
}

}  // namespace qx
