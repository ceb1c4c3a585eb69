/*
 * Creates, hands out and takes back the requests of a device, each with its own list in the
 * component tree. A request is in free_ while it is idle; GetFreeRequest removes it and gives it a
 * new state, and ProcHeadUnlock puts it at the end again. UpdateRequestArray fits the number of
 * requests to the setting and must have run once before anything else is asked of the pool.
 */
#include "driver/request/request_pool.h"

#include <algorithm>
#include <exception>
#include <string>

#include "runtime/error_report.h"
#include "runtime/property/walkers.h"
#include "runtime/text.h"

namespace qx {
namespace {

using enum TRequestState;

std::string InvalidNumberText(int number) {
  return sprintfToString("Request number %d is invalid", number);
}

}  // namespace

RequestPool::RequestPool(const DriverLists& lists, ProcessingChain& chain, const LogMsgWriter& log,
                         Factory createProcHead)
    : lists_(lists), chain_(chain), log_(log), createProcHead_(std::move(createProcHead)) {}

void RequestPool::UpdateRequestArray() {
  const CComponentRef requestCount = lists_.system.Child(system_entry::kRequestCount);
  std::unique_lock lock(mutex_);
  const std::size_t wanted = requestCount.ReadInt();
  std::exception_ptr failure;
  try {
    // A failure is held back until the count reached is known everywhere. If 10 are wanted and the
    // eighth cannot be made, the chain is told 7, the setting becomes 7, and then the exception
    // goes on.
    Resize(wanted);
  } catch (...) {
    failure = std::current_exception();
  }
  const std::size_t reached = requests_.size();
  chain_.UpdateFuncObjRequestCount(reached);
  lock.unlock();  // the write comes back here through the handler of "System"

  // The handler's second run finds wanted equal to reached and writes nothing, which ends the
  // recursion. A count of 0 is not written back.
  if (reached != wanted && reached > 0) requestCount.WriteInt(static_cast<int>(reached));
  if (failure) std::rethrow_exception(failure);
}

void RequestPool::Resize(std::size_t count) {
  // Comes before the check of the count, so the layout request exists even if that check refuses
  // the change.
  if (!layoutRequest_) CreateLayoutRequest();
  // Growing is possible at any time, shrinking only when all are free. With 10 requests and one in
  // use, a count of 5 changes nothing, while 12 adds two.
  if (count < requests_.size() && free_.size() < requests_.size()) {
    log_.writeError("%s: Request count cannot be reduced as %d requests are currently in use.\n",
                    "qx::CDriver::UpdateRequestArray",
                    static_cast<int>(requests_.size() - free_.size()));
    return;
  }
  while (requests_.size() < count) AppendRequest();
  while (requests_.size() > count) DeleteLastRequest();
}

void RequestPool::CreateLayoutRequest() {
  const CComponentRef list = lists_.info.CreateDerivedList(
      lists_.requestTemplate, "CurrentRequestLayout", driver_info_entry::kCurrentRequestLayout);
  list.SetAttr25(
      "This list will be updated whenever a request with an associated image request control "
      "object with 'Mode' set to 'ircmUpdateBufferLayout' is send to the driver");
  SetComponentFlagRecursive(list, true);
  // It goes into neither requests_ nor free_, so GetFreeRequest can never hand it out.
  layoutRequest_ = createProcHead_(list, kLayoutRequestNumber);
}

void RequestPool::AppendRequest() {
  // The next number equals the current size, so a request's number is also its index in requests_
  // and its place in the list.
  const auto number = static_cast<EntryIndex>(requests_.size());
  const CComponentRef list = lists_.requests.CreateDerivedList(
      lists_.requestTemplate, "Entry " + std::to_string(number), number);
  try {
    requests_.push_back(createProcHead_(list, number));
  } catch (...) {
    // Otherwise the tree would show an entry with no request behind it.
    list.DeleteList();
    throw;
  }
  free_.push_back(requests_.back().get());
}

void RequestPool::DeleteLastRequest() {
  lists_.requests.RemoveEntry(static_cast<EntryIndex>(requests_.size() - 1));
  // Must precede pop_back, which destroys the request and would leave a dangling pointer in free_.
  // Resize calls this only when all requests are free.
  std::erase(free_, requests_.back().get());
  requests_.pop_back();
}

CProcHead* RequestPool::GetFreeRequest(int number, TRequestState state) {
  const std::lock_guard lock(mutex_);
  // Tested before the number, so with none free even an invalid number yields null rather than an
  // exception.
  if (free_.empty()) {
    SetLastError(kErrNoFreeRequest, "There is currently no free request available");
    return nullptr;
  }
  if (number >= std::ssize(requests_)) {
    throw ERequest(InvalidNumberText(number), kErrInvalidRequestNumber);
  }
  // If free_ holds 3, 0, 1, then -1 takes 3 and 0 takes the second place, while 2 is not found and
  // counts as in use.
  const auto place = number < 0 ? free_.begin() : std::ranges::find(free_, requests_[number].get());
  if (place == free_.end()) {
    throw ERequest(sprintfToString("Request %d is already in use", number), kErrRequestInUse);
  }
  CProcHead* const request = *place;
  // The state changes first: if that is refused, the request is still in free_.
  if (!request->SetState(state, kIdle, true)) {
    throw ERequest(
        sprintfToString("Unexpected error while trying to modify the request state of request %d",
                        number),
        kErrExceptionCaught);
  }
  free_.erase(place);
  return request;
}

int RequestPool::Unlock(int number) {
  constexpr char kFunction[] = "qx::CDriver::ImageRequestUnlock";
  const std::lock_guard lock(mutex_);
  if (number < 0 || number >= std::ssize(requests_)) {
    return ReportError(log_, kFunction, kErrInvalidRequestNumber, InvalidNumberText(number));
  }
  try {
    return ProcHeadUnlock(*requests_[number]);
  } catch (const Eqx& error) {
    // The caller gets the general code; the exception's own code appears only in the text.
    return ReportError(log_, kFunction, kErrExceptionCaught, RequestFailureText(number, error));
  }
}

// The state changes under the pool's lock, or the application could free the request in between.
void RequestPool::TakeBack(CProcHead& request) {
  const std::lock_guard lock(mutex_);
  request.SetState(kReady, kCapturing, true);
  ProcHeadUnlock(request);
}

// The caller holds mutex_.
int RequestPool::ProcHeadUnlock(CProcHead& request) {
  const TRequestState state = request.State();
  if (state == kBeingConfigured) {
    if (request.UserLayout()) chain_.DeviceObject().ReleaseUserBuffer(request);
    // On failure the request stays in kBeingConfigured and out of free_, so the application can
    // correct its buffer and unlock again.
    if (const int code = request.ValidateAndConfigureUserBuffer(); code != kNoError) return code;
  } else if (state == kReady) {
    request.ReleaseImage();
  } else {
    // A second unlock finds kIdle and ends here, which keeps a request from entering free_ twice.
    return ReportError(
        log_, "qx::CDriver::ProcHeadUnlock", kErrRequestNotUnlockable,
        sprintfToString("requestNr %d was already unlocked or is in use", request.Number()));
  }
  free_.push_back(&request);
  request.SetState(kIdle, state, false);
  return kNoError;
}

std::string RequestFailureText(int number, const Eqx& error) {
  return sprintfToString("Exception caught while processing request number %d: %s(%d)", number,
                         error.what(), error.getErrorCode());
}

}  // namespace qx
