// An open device: its tree, and the cycle of requesting, waiting for and unlocking frames. Any
// number of threads may use it at once. Destroying it closes the device, while other threads may
// still call into the device through its components: the calls that they are inside of finish,
// a wait for a frame or an event ending as abandoned, and nothing is freed under them. A call that
// comes once the close has begun answers the dead-handle code: a method kErrComponentIDInvalid,
// and everything once the device's lists are gone; until then values can still be read and
// written, but none of the driver's handlers and callbacks runs for them.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "host/component.h"
#include "host/frame.h"

namespace qx::host {

class Device {
 public:
  // Gets each frame with its number from 0. It may move the frame away to keep it.
  using FrameHandler = std::function<void(Frame& frame, int number)>;

  // How long a capture that gets no frame takes to notice its stop flag.
  static constexpr std::chrono::milliseconds kStopLatency{100};

  // Plugin::Open makes these. `close` is called once, also if the constructor throws.
  Device(Component entry, Component driverData, std::function<void()> close);

  Component Entry() const { return entry_; }  // Its list among the devices.
  Component DriverData() const { return driverData_; }

  // Looks below "DriverData", then below the setting "Base". "Device/..." is the entry, and
  // "Request/..." the request that was waited for last.
  Component operator[](std::string_view path) const;

  // Queues a capture by a request control, and returns the request's number.
  int Request(int control = 0);
  // The same, but nothing if every request is in use.
  std::optional<int> TryRequest(int control = 0);

  // The next finished request, or nothing if the time runs out.
  std::optional<Frame> Wait(std::chrono::milliseconds timeout, int resultQueue = 0);

  // Aborts and takes back all requests that the host does not hold.
  void Reset();

  // Captures one frame, whatever its result. Nothing else may be in flight.
  Frame Grab();

  // Captures `count` frames with all requests in flight, and returns how many were handled: fewer
  // only if `*stop` was set. However it ends, it leaves no request in flight. Throws at once when
  // request control 0 is in the mode "UpdateBufferLayout", in which no frame would come.
  int Capture(int count, const FrameHandler& handle, const std::atomic<bool>* stop = nullptr);

 private:
  // What cannot be moved. Its end closes the device.
  struct State {
    explicit State(std::function<void()> close) : close(std::move(close)) {}
    ~State() { close(); }

    const std::function<void()> close;
    std::mutex mutex;  // Guards the two below.
    std::vector<RequestHandles> handles;
    Component lastRequest;
  };

  RequestHandles NoteFinished(int number);
  int RunCapture(int count, const FrameHandler& handle, const std::atomic<bool>* stop);

  std::unique_ptr<State> state_;
  Component entry_;
  Component driverData_;
  Component requests_;
  Component resultQueue_;  // That of request control 0.
  Component requestMethod_;
  Component waitMethod_;
  Component unlockMethod_;
};

// The first name of a path into a device's entry.
inline constexpr std::string_view kEntryPathName = "Device";

}  // namespace qx::host
