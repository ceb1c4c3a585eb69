// The events that a device can report. Each is one bit, so that a wait can ask for several.
#pragma once

namespace qx {

enum class EventType {
  kNone = 0,
  kPnPArrival = 1,
  kPnPRemoval = 2,
  kFrameStart = 4,
  kHistogramReady = 8,
};

}  // namespace qx
