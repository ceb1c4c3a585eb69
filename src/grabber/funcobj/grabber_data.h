// What a board is to be programmed with for one request. Prepare fills it in on the application's
// thread; the worker and the image generator read it. Each board adds its own fields.
#pragma once

#include "driver/chain/device_func_obj.h"
#include "grabber/sdk/sdk_binding.h"

namespace qx {

enum class TriggerMode {
  kOff = 0,
  kOnFallingEdge = 2,
  kOnRisingEdge = 3,
  kPeriodically = 4,
  kOnDemand = 5,
  kStartOnRisingStopOnFallingEdge = 6,
  kStartOnFallingStopOnRisingEdge = 7,
};

struct Trigger {
  // Such a frame has as many lines as arrive between the two edges.
  bool IsStartStop() const {
    return mode == TriggerMode::kStartOnRisingStopOnFallingEdge ||
           mode == TriggerMode::kStartOnFallingStopOnRisingEdge;
  }
  bool operator==(const Trigger&) const = default;

  TriggerMode mode = TriggerMode::kOff;
  int period_ms = 0;
};

struct CGrabberData : CDeviceFuncObj::CDeviceFuncData {
  int timeout_ms = 2000;  // 0 never elapses
  Trigger trigger;
  int videoChannel = 0;
  SnapRequest snap;  // its window and fields; buffer and ID are added when it starts
};

}  // namespace qx
