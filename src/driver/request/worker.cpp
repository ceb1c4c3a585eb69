/*
 * Runs the loop that feeds captures to the device and turns what comes back into results. Other
 * threads only push into captures_ or control_, both of which ring work_; the counters and the
 * list of pending resets belong to the loop's thread and need no lock. A capture raises
 * inProgress, and its RequestDone message lowers it, publishes the request and queues its number.
 * A reset switches the loop to clearing, which lasts until inProgress is down to zero.
 */
#include "driver/request/worker.h"

#include <cinttypes>

#include "driver/memory/memory_manager.h"
#include "runtime/error_report.h"

namespace qx {
namespace {

using enum TRequestState;

constexpr char kWorkerThread[] = "qx::CDriver::WorkerThread";
// Without work for this long, the statistics learn that no frames are coming.
constexpr Timeout kIdleTurn{200};

}  // namespace

// The result queues are built in place and their number stays fixed, as a queue with its mutex
// cannot be moved. They have no doorbell, since the worker does not wait for them.
Worker::Worker(ProcessingChain& chain, RequestPool& requests, Statistics& statistics,
               CMemMGR& memory, const LogMsgWriter& log, int resultQueueCount)
    : chain_(chain),
      requests_(requests),
      statistics_(statistics),
      memory_(memory),
      log_(log),
      results_(resultQueueCount) {}

void Worker::Start() {
  thread_.SetPriority(ThreadPriority::kHighest);
  // The second function rings the doorbell on which the loop sleeps, so that a stop need not wait
  // for the idle turn to pass.
  running_ =
      thread_.Start([this](std::stop_token stop) { WorkerThread(stop); }, [this] { work_.Ring(); });
  if (!running_) throw EDriver("The worker thread could not be started", kErrInternal);
}

void Worker::Stop() {
  // Cleared first, so that ImageRequestReset turns new callers away while the thread is still
  // finishing.
  running_ = false;
  thread_.Stop();
}

void Worker::PostCapture(CProcHead& request) {
  // Numbering and pushing form one step. Otherwise a thread with number 6 could be overtaken by
  // one with number 7, and the device would get them in the wrong order.
  const std::lock_guard lock(sequenceMutex_);
  request.SetSequenceNumber(nextSequenceNumber_++);
  captures_.Push(&request);
}

void Worker::PostRequestDone(TRequestResult result, CProcHead& request) {
  // Only queues the outcome. Publishing and counting happen on the worker's thread.
  control_.Push(RequestDone{&request, result});
}

bool Worker::PostReset(std::array<int, 2> arguments, CEvent& ended) {
  return control_.Push(Reset{arguments, &ended});
}

void Worker::NoteFreedRequest() {
  // With no capture waiting there is nothing to try again, and the worker can sleep on.
  if (captures_.Size() > 0) work_.Ring();
}

void Worker::WorkerThread(std::stop_token stop) {
  while (!stop.stop_requested()) {
    Guarded([this] {
      // Each turn serves one message at most, so a stop is noticed between two messages. The idle
      // rule applies only when nothing rang for the whole turn and the device holds no request.
      if (ServeNextMessage() || work_.Wait(kIdleTurn)) return;
      if (counters_.inProgress == 0) statistics_.ApplyIdleRule();
    });
  }
  Leave();
}

// Captures come first: the device must not run dry while results are being published.
bool Worker::ServeNextMessage() {
  // TryPop stands last because it removes the capture: one that the device cannot accept yet must
  // keep its place. During a clearing none is started, or inProgress might never reach zero.
  if (CProcHead* request = nullptr; !IsClearing() && captures_.Size() > 0 &&
                                    chain_.DeviceObject().CanAcceptRequest() &&
                                    captures_.TryPop(request)) {
    Capture(*request);
    return true;
  }
  ControlMessage message;
  if (!control_.TryPop(message)) return false;
  std::visit([this](const auto& content) { Serve(content); }, message);
  return true;
}

void Worker::Capture(CProcHead& request) {
  ++counters_.requests;
  // Counted before the device is asked, since the failure path below goes through Serve, which
  // lowers inProgress again.
  ++counters_.inProgress;
  const bool taken = Guarded([&] {
    request.SetState(kCapturing, kWaiting, true);
    CDeviceFuncObj& device = chain_.DeviceObject();
    const bool trial = request.Mode() == TImageRequestControlMode::kTrial;
    trial ? device.ProcessRequest(request) : device.Execute(request);
  });
  if (taken) return;
  request.DiscardImage();
  // Served directly, not queued, so the application still gets this request's number, with kError
  // as its result.
  Serve(RequestDone{&request, TRequestResult::kError});
}

// Whatever fails on the way, the request is counted and handed on.
void Worker::Serve(const RequestDone& done) {
  CProcHead& request = *done.request;
  // Has to come before kReady, as the application may read the request from then on.
  Publish(request, done.result);

  ++counters_.results;
  if (--counters_.inProgress <= 0) Guarded([&] { chain_.DeviceObject().AllRequestsProcessed(); });
  if (counters_.inProgress < 0) {
    log_.writeError(
        "%s: Internal error! The counter for requests being processed just became negative: %d.\n",
        kWorkerThread, counters_.inProgress);
  }
  Guarded([&] { statistics_.UpdateStatistics(done.result, request, !IsClearing()); });

  if (IsClearing()) {
    ++counters_.resultsDeleted;
    Guarded([&] { requests_.TakeBack(request); });
  } else {
    // From "Ready" on the application may unlock the request, so nothing reads it afterwards.
    const int number = request.Number();
    ResultQueue& queue = results_[request.ResultQueue()];
    Guarded([&] { request.SetState(kReady, kCapturing, true); });
    // Pushed after the change of state. If the number went out first, a quick unlock could still
    // find kCapturing and be refused.
    queue.Push(number);
  }
  Guarded([&] { memory_.UpdateUsage(); });
  if (IsClearing()) CheckEndOfClearQueue();
}

void Worker::Publish(CProcHead& request, TRequestResult result) {
  // Guarded one by one, so that a failure in one step does not keep the others from running.
  Guarded([&] { request.SetResult(result); });
  Guarded([&] { request.UpdateRequestInfo(); });
  Guarded([&] { request.PublishImageBuffer(); });
}

void Worker::Serve(const Reset& reset) {
  // This alone makes IsClearing true. It comes before the abort, so that requests the device gives
  // back are not queued as results.
  resetsWaiting_.push_back(reset.ended);
  Guarded([&] {
    chain_.DeviceObject().DeviceControl(DeviceControlCode::kAbortAllRequests, reset.arguments);
  });
  ClearRequestQueue();
  Guarded([&] { memory_.UpdateUsage(); });
  CheckEndOfClearQueue();
}

void Worker::ClearRequestQueue() {
  // Only those queued by now, or an application that keeps asking would keep the worker here.
  CProcHead* request = nullptr;
  for (auto count = captures_.Size(); count > 0 && captures_.TryPop(request); --count) {
    ++counters_.requests;
    ++counters_.requestsDeleted;
    request->DiscardImage();
    Guarded([&] { chain_.DeviceObject().DiscardRequest(*request); });
    Guarded([&] { requests_.TakeBack(*request); });
  }
  for (ResultQueue& queue : results_) {
    // Needs no limit like the one above, because only this thread fills the result queues.
    for (int number = 0; queue.TryPop(number); ++counters_.resultsDeleted) requests_.Unlock(number);
  }
}

void Worker::CheckEndOfClearQueue() {
  // The device still holds requests. Serve checks again after each one that comes back, so with
  // three under way the third ends the clearing.
  if (counters_.inProgress > 0) return;
  log_.writeWarning("%s(%p): %" PRId64 " requests, %" PRId64 " results deleted, %" PRId64
                    " unfinished requests(0 other requests deleted)\n",
                    "qx::CDriver::CheckEndOfClearQueue", static_cast<void*>(&chain_.Owner()),
                    counters_.requestsDeleted, counters_.resultsDeleted, counters_.Unfinished());
  for (ResultQueue& queue : results_) queue.AbortWait();
  // Emptying the list ends the clearing. Resets that arrived in the meantime are all answered
  // together.
  for (CEvent* ended : std::exchange(resetsWaiting_, {})) ended->Set();
}

void Worker::Leave() {
  // Closed before it is emptied: a reset is either found by the loop below or refused in
  // PostReset. One that slipped in between would leave its caller waiting forever.
  control_.Close();
  for (ControlMessage message; control_.TryPop(message);) {
    if (const Reset* reset = std::get_if<Reset>(&message)) resetsWaiting_.push_back(reset->ended);
  }
  for (CEvent* ended : std::exchange(resetsWaiting_, {})) ended->Set();

  const Statistics::Failures failures = statistics_.FailuresSoFar();
  // With 10 requests taken, 1 deleted and 7 results, 2 are reported as lost. These counters cover
  // the worker's whole life, the failures only the time since the statistics were reset.
  log_.writeAlways(
      "%s: Leaving thread. %" PRId64 " requests are lost (requests %" PRId64 "(%" PRId64
      " deleted, statistics since last call to the 'Reset' function of the statistics module: %d "
      "request timed out, %d aborted, %d incomplete(about %.3f%% of missing data within these "
      "requests), %" PRId64 " retransmit commands issued), results %" PRId64 "(%" PRId64
      " deleted))\n",
      kWorkerThread, counters_.Unfinished(), counters_.requests, counters_.requestsDeleted,
      failures.timedOut, failures.aborted, failures.incomplete, failures.missingDataAverage_pc,
      failures.retransmits, counters_.results, counters_.resultsDeleted);
}

// False when the work raised. The thread must outlive any failure, or the device would hang.
bool Worker::Guarded(FunctionRef<void()> work) const {
  // Of the callers only Capture looks at the answer; the others go on regardless.
  try {
    work();
    return true;
  } catch (const std::exception& error) {
    LogFailure(log_, kWorkerThread, error, kExceptionColonWording);
    return false;
  }
}

}  // namespace qx
