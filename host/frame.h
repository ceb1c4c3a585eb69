// A finished request. The host holds it, and so its image, until the frame is unlocked or
// destroyed. Only the request's list can still be read after that.
#pragma once

#include <limits>
#include <optional>
#include <string>

#include "host/component.h"
#include "host/picture.h"

namespace qx::host {

// The commoner values of a request's "Result"; ResultText() names them all.
enum RequestResult : int {
  kResultOk = 0,
  kResultTimeout = 1,
  kResultError = 2,
  kResultAborted = 3,
  kResultIncomplete = 4,
  kResultNotEnoughMemory = std::numeric_limits<int>::min() + 2,
};

// The properties of one request that are read for every frame, looked up once.
struct RequestHandles {
  RequestHandles() = default;
  explicit RequestHandles(Component request);

  Component list, result;
  Component data, size, format, width, height;
  Component channelCount, channelOffset, pixelPitch, linePitch;
  std::optional<Component> stepResults;  // a list of the steps' results, where the request has one
};

class Frame {
 public:
  Frame(int requestNumber, const RequestHandles& request, Component unlockMethod);
  Frame(Frame&& other) noexcept;
  Frame& operator=(Frame&& other) noexcept;
  ~Frame();

  int RequestNumber() const { return requestNumber_; }
  RequestResult Result() const { return result_; }
  std::string ResultText() const;
  bool IsOk() const { return result_ == kResultOk; }

  // Only frames that are OK or incomplete have an image; for the others it is empty.
  bool HasImage() const { return !image_.bytes.empty(); }
  const Picture& Image() const { return image_; }

  // Below the request's list: frame["Info/FrameNr"].
  Component operator[](std::string_view path) const { return list_[path]; }
  // The list of what each processing step did, TImageProcessingResult values; none without it.
  const std::optional<Component>& StepResults() const { return stepResults_; }

  // Gives the request back to the driver. Does nothing the second time.
  void Unlock();

 private:
  void Swap(Frame& other) noexcept;

  int requestNumber_ = 0;
  RequestResult result_ = kResultOk;
  Picture image_;
  Component list_;
  std::optional<Component> stepResults_;
  Component unlockMethod_;  // Invalid once the request is given back.
};

}  // namespace qx::host
