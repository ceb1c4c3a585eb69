// Moves the white balance between the settings and the Bayer filter of one request slot.
//
// One slot at a time takes a calibration. Until it is done, the requests prepared behind it cannot
// know their gains: they hand none to the engine and so find the measured ones there. Once the
// calibration has ended, the user set holds them. Requests are prepared on the application's
// threads and executed on another; all that the slots share is the atomic record of who calibrates.
#pragma once

#include <atomic>
#include <memory>

#include "bayer/bayer_filter.h"
#include "runtime/property/component_ref.h"

namespace qx {

class SlotWhiteBalance {
 public:
  // The slot whose calibration is pending, or null. Shared, since slots outlive their step's
  // members.
  using CalibratingSlot = std::shared_ptr<std::atomic<const SlotWhiteBalance*>>;

  SlotWhiteBalance(CFltBayer& filter, CalibratingSlot calibrating)
      : filter_(filter), calibrating_(std::move(calibrating)) {}
  ~SlotWhiteBalance() { EndCalibration(); }
  SlotWhiteBalance(const SlotWhiteBalance&) = delete;
  SlotWhiteBalance& operator=(const SlotWhiteBalance&) = delete;

  // For a request that will be converted. `settings` is the contents of its "ImageProcessing" list.
  void ApplyWhiteBalanceSettings(CComponentRef settings);

  // After the filter ran: if it has calibrated, writes the outcome into the user set.
  void UpdateWhiteBalanceResult();

  // Ends the pending calibration if it is this slot's, whatever became of it.
  void EndCalibration();

 private:
  void ApplyUserSet(CComponentRef calibrationProperty, int whiteBalance);
  bool TryToBeginCalibration();
  void WriteBack(const Rgb<double>& gains);

  CFltBayer& filter_;
  const CalibratingSlot calibrating_;
  CComponentRef userSet_;  // the contents of the one used last
};

}  // namespace qx
