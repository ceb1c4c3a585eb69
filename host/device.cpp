#include "host/device.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "host/path.h"

namespace qx::host {
namespace {

// The mode of request control 0, by which a capture requests.
constexpr std::string_view kRequestModePath = "ImagingSubsystem/ImageRequestCtrl/Base/Mode";
constexpr char kLayoutOnlyMode[] = "UpdateBufferLayout";

}  // namespace

Device::Device(Component entry, Component driverData, std::function<void()> close)
    : state_(std::make_unique<State>(std::move(close))),
      entry_(entry),
      driverData_(driverData),
      requests_(driverData["ImagingSubsystem/Requests"]),
      resultQueue_(driverData["ImagingSubsystem/ImageRequestCtrl/Base/ResultQueue"]),
      requestMethod_(driverData["Methods/ImageRequestSingle"]),
      waitMethod_(driverData["Methods/ImageRequestWaitFor"]),
      unlockMethod_(driverData["Methods/ImageRequestUnlock"]) {}

Component Device::operator[](std::string_view path) const {
  if (const auto rest = PathBelow(kEntryPathName, path)) return entry_[*rest];
  if (const auto rest = PathBelow("Request", path)) {
    const std::lock_guard lock(state_->mutex);
    if (state_->lastRequest.Exists()) return state_->lastRequest[*rest];
    throw Error(kErrComponentNotFound, std::string(path), "No frame has been grabbed yet");
  }
  if (const auto found = driverData_.Find(path)) return *found;

  // A failure is told from the side where the path's first name exists.
  const Component base = driverData_["ImagingSubsystem/Setting/Base"];
  const std::string first = SplitPath(path).front();
  if (base.Find(first)) return base[path];
  if (driverData_.Find(first)) return driverData_[path];
  throw Error(kErrComponentNotFound, std::string(path),
              "There is no '" + first + "' in 'DriverData' or in the setting 'Base'");
}

int Device::Request(int control) { return requestMethod_.Run(control); }

std::optional<int> Device::TryRequest(int control) {
  const auto result = static_cast<int>(requestMethod_.Call(control));
  if (result == kErrNoFreeRequest) return std::nullopt;
  return requestMethod_.Check(result);
}

std::optional<Frame> Device::Wait(std::chrono::milliseconds timeout, int resultQueue) {
  const auto limited = std::min<std::int64_t>(timeout.count(), std::numeric_limits<int>::max());
  const auto number = static_cast<int>(waitMethod_.Call(static_cast<int>(limited), resultQueue));
  if (number == kErrWaitTimeout) return std::nullopt;
  return Frame(number, NoteFinished(waitMethod_.Check(number)), unlockMethod_);
}

RequestHandles Device::NoteFinished(int number) {
  const std::lock_guard lock(state_->mutex);
  if (std::ssize(state_->handles) <= number) state_->handles.resize(number + 1);
  RequestHandles& handles = state_->handles[number];
  // A changed "RequestCount" deletes requests and makes new ones.
  if (!handles.result.Exists()) {
    handles = RequestHandles(requests_.EntryAt(static_cast<EntryIndex>(number)).value());
  }
  state_->lastRequest = handles.list;
  return handles;
}

void Device::Reset() { driverData_["Methods/ImageRequestReset"].Run(0, 0); }

Frame Device::Grab() {
  std::optional<Frame> grabbed;
  Capture(1, [&](Frame& frame, int) { grabbed = std::move(frame); });
  return std::move(*grabbed);
}

int Device::Capture(int count, const FrameHandler& handle, const std::atomic<bool>* stop) {
  int handled = 0;
  try {
    handled = RunCapture(count, handle, stop);
  } catch (...) {
    Reset();
    throw;
  }
  if (handled < count) Reset();
  return handled;
}

int Device::RunCapture(int count, const FrameHandler& handle, const std::atomic<bool>* stop) {
  // A request of that mode is never queued, so that a wait for it would never end.
  if (const auto mode = driverData_.Find(kRequestModePath);
      mode && mode->GetText() == kLayoutOnlyMode) {
    throw Error(kErrExecutionProhibited, entry_.Name(),
                std::string(kRequestModePath) + " is '" + kLayoutOnlyMode +
                    "': a request only computes the layout of its buffer, into "
                    "Info/CurrentRequestLayout, and no frame comes back; set it to 'Manual' to "
                    "grab");
  }
  const int requestCount = requests_.Count();
  const int resultQueue = resultQueue_.Get();
  int requested = 0;
  int handled = 0;
  while (handled < count && !(stop && *stop)) {
    while (requested < count && requested - handled < requestCount && TryRequest()) ++requested;
    if (requested == handled) {
      throw Error(kErrNoFreeRequest, entry_.Name(), "All requests are held by the host");
    }
    if (auto frame = Wait(kStopLatency, resultQueue)) {
      handle(*frame, handled++);
      frame->Unlock();
    }
  }
  return handled;
}

}  // namespace qx::host
