/*
 * Puts the image request calls into the driver's method list and carries them out on the caller's
 * thread. A capture starts in ImageRequestSingle, which takes a free request from the pool,
 * prepares it through the chain and posts it to the worker. Its number comes back through a result
 * queue, where ImageRequestWaitFor picks it up, and ImageRequestUnlock returns the request to the
 * pool. Calls that block hold waiting_ shared, so a close has to run EndWaits and stop the worker
 * before it destroys this object.
 */
#include "driver/request/request_methods.h"

#include <shared_mutex>

#include "driver/driver.h"
#include "driver/settings/named_settings.h"
#include "runtime/property/method_bridge.h"
#include "runtime/text.h"

namespace qx {
namespace {

// A reset that takes longer is logged.
constexpr Timeout kResetPatience{10'000};

}  // namespace

// The object holds mutexes and cannot be copied, so the registered entries refer to this very
// instance: it must stay alive for as long as the list can be called.
RequestMethods::RequestMethods(const DriverLists& lists, ProcessingChain& chain,
                               RequestPool& requests, Worker& worker, const LogMsgWriter& log)
    : lists_(lists), chain_(chain), requests_(requests), worker_(worker), log_(log) {
  using namespace method_entry;
  using Self = RequestMethods;
  const CComponentRef list = lists.methods;
  AddMethod<&Self::ImageRequestConfigure>(
      list, *this, {.index = kImageRequestConfigure, .name = "ImageRequestConfigure@ii"});
  AddMethod<&Self::ImageRequestResultQueueElementCount>(
      list, *this,
      {.index = kImageRequestResultQueueElementCount,
       .name = "ImageRequestResultQueueElementCount@ii"});
  AddMethod<&Self::ImageRequestReset>(
      list, *this, {.index = kImageRequestReset, .name = "ImageRequestReset@iii"});
  AddMethod<&Self::ImageRequestSingle>(
      list, *this, {.index = kImageRequestSingle, .name = "ImageRequestSingle@ii"});
  AddMethod<&Self::ImageRequestUnlock>(
      list, *this, {.index = kImageRequestUnlock, .name = "ImageRequestUnlock@ii"});
  AddMethod<&Self::ImageRequestWaitFor>(
      list, *this, {.index = kImageRequestWaitFor, .name = "ImageRequestWaitFor@iii"});
}

// The exclusive lock is granted once ImageRequestWaitFor and ImageRequestReset have let go of
// their shared holds. A Pop that nothing has ended would block here until its own timeout.
RequestMethods::~RequestMethods() { const std::lock_guard allHaveLeft(waiting_); }

void RequestMethods::EndWaits() {
  // A closed queue still gives out the numbers it holds; Pop answers kAborted only when it is
  // empty. Numbers that the worker pushes later are refused.
  for (Worker::ResultQueue& queue : worker_.ResultQueues()) queue.Close();
}

// Returns the number of the queued request, or a negative code. In the layout mode no request is
// queued, and success is kNoError.
int RequestMethods::ImageRequestSingle(int controlNumber) {
  constexpr char kFunction[] = "qx::CDriver::ImageRequestSingle";
  try {
    // A number beyond the positions must not wrap around to some control.
    const bool isPosition = controlNumber >= 0 && controlNumber < kLowestFreeIndex;
    // For -1 the lookup is skipped and the reference stays empty, so the check below reports it
    // just like a number that has no entry.
    const CComponentRef entry =
        isPosition ? lists_.requestControls.Child(static_cast<EntryIndex>(controlNumber))
                   : CComponentRef{};
    if (!entry.IsValid()) {
      return ReportError(
          log_, kFunction, kErrInvalidListID,
          sprintfToString("There is no request control %d: ImagingSubsystem/ImageRequestCtrl "
                          "holds %d, numbered from 0",
                          controlNumber, lists_.requestControls.EntryCount()));
    }
    const CComponentRef control = entry.Contents();
    // Else a load could delete the setting under the request, or leave it without its values.
    const std::shared_lock keep(chain_.Owner().Settings().ReplacementLock());
    // Only the layout mode is answered within this call. The others are queued, and
    // Worker::Capture later tells kTrial from the rest.
    const auto mode =
        control.KnownEntry(request_control_entry::kMode).ReadAs<TImageRequestControlMode>();
    return mode == TImageRequestControlMode::kUpdateBufferLayout ? UpdateBufferLayout(control)
                                                                 : QueueCapture(control);
  } catch (const Eqx& error) {
    // This also receives what QueueCapture throws on, so the application gets the error's own code
    // and no Eqx leaves the call.
    return ReportError(log_, kFunction, error.getErrorCode(),
                       sprintfToString("RequestControl %d. An exception occurred: %s(%d)",
                                       controlNumber, error.what(), error.getErrorCode()));
  }
}

// From GetFreeRequest until PostCapture the request belongs to this call alone, which is why it
// can be configured and prepared without the pool's lock.
int RequestMethods::QueueCapture(CComponentRef control) {
  const int wanted = control.KnownEntry(request_control_entry::kRequestToUse).ReadInt();
  CProcHead* request = nullptr;
  try {
    request = requests_.GetFreeRequest(wanted, TRequestState::kWaiting);
  } catch (const Eqx& error) {
    // Named as the user sets it; a negative number lets the driver choose.
    const int code = error.getErrorCode();
    // These two codes stem from the user's choice of number, so the message names the setting.
    // With 10 requests, 10 is invalid, while 3 may merely be in use. Other errors go on to the
    // handler in ImageRequestSingle.
    if (code != kErrInvalidRequestNumber && code != kErrRequestInUse) throw;
    const std::string setting = sprintfToString(
        "ImagingSubsystem/ImageRequestCtrl/%s/RequestToUse is %d", control.Name().c_str(), wanted);
    return ReportError(log_, "qx::CDriver::ImageRequestSingle", code,
                       setting + (code == kErrInvalidRequestNumber
                                      ? ", which names no request: set it below "
                                        "System/RequestCount, or to -1 to let the driver choose"
                                      : ", and that request is still in use: unlock it first, or "
                                        "set -1 to let the driver choose"));
  }
  // The pool has already set the last error. Running out of requests is not logged here.
  if (!request) return kErrNoFreeRequest;

  int code = kNoError;
  try {
    request->Configure(control);
    code = chain_.Prepare(*request);
  } catch (...) {
    requests_.TakeBack(*request);
    throw;
  }
  if (code != kNoError) {
    requests_.TakeBack(*request);
    return code;
  }
  // Read before posting: the worker may finish the request, and another thread unlock it, before
  // PostCapture has even returned.
  const int number = request->Number();
  request->timing.Queued();
  worker_.PostCapture(*request);
  return number;
}

// All callers share the one layout request, so the mutex is held until its image is released.
// Nothing passes through the worker, and the pool's free requests stay untouched.
int RequestMethods::UpdateBufferLayout(CComponentRef control) {
  const std::lock_guard lock(layoutRequestMutex_);
  CProcHead& request = requests_.LayoutRequest();
  request.Configure(control);
  if (const int code = chain_.Prepare(request); code != kNoError) return code;

  // The code is kept until the end, so the steps below run whether the query succeeded or not. The
  // image is released last, after it has been set and published.
  const int code = chain_.DeviceObject().QueryOutputFormatExecute(request);
  request.SetFinalImage(request.layout);
  request.PublishImageBuffer();
  request.ReleaseImage();
  return code;
}

int RequestMethods::ImageRequestWaitFor(int timeout_ms, int queueNumber) {
  // Taken before the queue is looked up, so that the destructor cannot finish while this call
  // still uses the queue.
  const std::shared_lock inside(waiting_);
  auto* const queue = FindResultQueue(queueNumber, "qx::CDriver::ImageRequestWaitFor");
  if (!queue) return kErrBadQueueIndex;
  int number = 0;
  const PopResult outcome = queue->Pop(Timeout{timeout_ms}, number);
  // Two things lead here: a reset that has finished while this call waited, or EndWaits with
  // nothing left in the queue. A plain timeout returns its code without setting the last error.
  if (outcome == PopResult::kAborted) {
    return SetLastError(kErrWaitAbandoned, "Wait operation has been abandoned");
  }
  return outcome == PopResult::kItem ? number : kErrWaitTimeout;
}

int RequestMethods::ImageRequestUnlock(int number) {
  const int code = requests_.Unlock(number);
  // A capture may be held back for want of a buffer. Without this the worker would look again only
  // after its next ring or idle turn.
  if (code == kNoError) worker_.NoteFreedRequest();
  return code;
}

// Takes the request out of the free ones, so no capture can get it meanwhile. A later
// ImageRequestUnlock checks the user's buffer and makes it free again.
int RequestMethods::ImageRequestConfigure(int number) {
  try {
    return requests_.GetFreeRequest(number, TRequestState::kBeingConfigured) ? kNoError
                                                                             : kErrNoFreeRequest;
  } catch (const Eqx& error) {
    return ReportError(log_, "qx::CDriver::ImageRequestConfigure", error.getErrorCode(),
                       RequestFailureText(number, error));
  }
}

// Counts finished requests that nobody has fetched yet. Other threads may change the number at
// once, so a count of 1 does not promise that the next wait succeeds.
int RequestMethods::ImageRequestResultQueueElementCount(int queueNumber) {
  const auto* const queue =
      FindResultQueue(queueNumber, "qx::CDriver::ImageRequestResultQueueElementCount");
  return queue ? static_cast<int>(queue->Size()) : kErrBadQueueIndex;
}

int RequestMethods::ImageRequestReset(int first, int second) {
  constexpr char kFunction[] = "qx::CDriver::ImageRequestReset";
  const std::shared_lock inside(waiting_);
  // Only the worker sets the event, so without it the wait below would have no end.
  if (!worker_.IsRunning()) {
    return ReportWarning(log_, kFunction, kErrInternal,
                         "The driver main worker thread is not running thus waiting for work to "
                         "get done here does not make sense");
  }
  // Lives on this stack while the worker keeps a pointer to it. Once posted, this call must not
  // return before the event is set.
  CEvent ended;
  // Refused when the worker has closed its control queue after the check above; then nobody holds
  // the event and there is nothing to wait for.
  if (!worker_.PostReset({first, second}, ended)) {
    log_.writeError(
        "%s: Failed to push image request reset message into queue. Driver might be shutting "
        "down.\n",
        kFunction);
  } else if (ended.Wait(kResetPatience) != WaitResult::kSignalled) {
    log_.writeError(
        "%s(%p): Timeout while waiting for request and result queue clearing (scheduler thread). "
        "Now waiting with infinite timeout\n",
        kFunction, static_cast<void*>(&chain_.Owner()));
    // Giving up is no option here, as the worker would later set an event that is gone.
    // Worker::Leave also sets it, so a stopping worker ends this wait too.
    ended.Wait();
  }
  return kNoError;
}

Worker::ResultQueue* RequestMethods::FindResultQueue(int number, const char* function) const {
  auto& queues = worker_.ResultQueues();
  // The signed size keeps -1 from turning into a huge index. With two queues, 0 and 1 pass, and 2
  // is reported. The pointer stays good because the deque keeps its size.
  if (number >= 0 && number < std::ssize(queues)) return &queues[number];
  ReportError(
      log_, function, kErrBadQueueIndex,
      sprintfToString("Queue index %d is invalid. There are %d queues available for this operation",
                      number, static_cast<int>(queues.size())));
  return nullptr;
}

}  // namespace qx
