#include "imageproc/steps/correction/calibration_countdown.h"

namespace qx {

CalibrationRole CalibrationCountdown::Step(CComponentRef mode, int imageCount) {
  using enum PixelCorrectionMode;
  std::unique_lock lock(mutex_);
  // Another thread may have ended the run since the caller looked. Starting the next one then would
  // wipe out the result.
  if (switchingOff_) return {kOff};
  if (const auto now = mode.ReadAs<PixelCorrectionMode>(); now != kCalibrate) return {now};

  const bool first = remaining_ == 0;
  if (first) {
    remaining_ = imageCount;
    ++runs_;
  }
  const std::uint64_t run = runs_;
  if (--remaining_ > 0) return {first ? kFirstImage : kCalibrate, run};

  switchingOff_ = true;
  lock.unlock();
  const struct Done {
    ~Done() {
      const std::lock_guard relock(countdown.mutex_);
      countdown.switchingOff_ = false;
    }
    CalibrationCountdown& countdown;
  } done{*this};
  mode.WriteInt(static_cast<int>(kOff));
  return {first ? kOnlyImage : kLastImage, run};
}

}  // namespace qx
