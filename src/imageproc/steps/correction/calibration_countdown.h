// Gives each request of a calibration run its role. There is one countdown per step, whichever
// settings the requests use, and an interrupted run goes on where it was. Application threads call
// it, several at once.
#pragma once

#include <cstdint>
#include <mutex>

#include "filters/correction/pixel_correction_filter.h"
#include "runtime/property/component_ref.h"

namespace qx {

class CalibrationCountdown {
 public:
  // For a request whose setting was found in mode "Calibrate": the filter's mode, and the run that
  // it calibrates for. Starts a run of `imageCount` images if there is none, and switches `mode`
  // off with the run's last one.
  CalibrationRole Step(CComponentRef mode, int imageCount);

 private:
  std::mutex mutex_;  // never held while a property is written
  int remaining_ = 0;
  std::uint64_t runs_ = 0;
  bool switchingOff_ = false;  // the run is over, but "Mode" does not say so yet
};

}  // namespace qx
