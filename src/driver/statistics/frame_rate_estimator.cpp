#include "driver/statistics/frame_rate_estimator.h"

#include <cmath>
#include <utility>

namespace qx {
namespace {

// Without frame numbers, a period counts once that many intervals agree within the tolerance.
constexpr std::uint32_t kConfirmationsNeeded = 5;
constexpr double kTolerance = 0.2;
// A gap that reaches both is a pause, and no run of lost frames.
constexpr double kPausePeriods = 10;
constexpr double kPauseSeconds = 5;

double Smoothed(double period, double interval) { return 0.1 * interval + 0.9 * period; }

}  // namespace

void FrameRateEstimator::Update(std::uint64_t timeStamp_us, std::int64_t frameNumber) {
  double interval = 0;
  if (timeStamp_us == 0) {
    interval = watch_.ElapsedAndRestart();
  } else {
    if (frameNumber == kNoFrameNumber) {
      lastFrameNumber_ = kNoFrameNumber;
    } else if (lastFrameNumber_ != kNoFrameNumber && frameNumber > lastFrameNumber_) {
      lostFrames_ += static_cast<std::uint32_t>(frameNumber - lastFrameNumber_ - 1);
    }
    const std::uint64_t previous = std::exchange(lastTimeStamp_us_, timeStamp_us);
    interval = static_cast<double>(static_cast<std::int64_t>(timeStamp_us - previous)) / 1e6;
    if (interval < 0) return;
  }

  if (lastFrameNumber_ != kNoFrameNumber) {
    AddNumberedInterval(interval);
  } else {
    AddUnnumberedInterval(interval);
  }
  lastFrameNumber_ = frameNumber;
}

void FrameRateEstimator::AddNumberedInterval(double interval) {
  period_ = period_ == 0 ? interval : Smoothed(period_, interval);
}

void FrameRateEstimator::AddUnnumberedInterval(double interval) {
  if (period_ == 0) {
    ConfirmCandidate(interval);
  } else if (interval >= kPausePeriods * period_ && interval >= kPauseSeconds) {
    Reset();
  } else {
    if (interval - period_ > period_) {
      lostFrames_ += static_cast<std::uint32_t>(std::fmin(interval / period_, UINT32_MAX)) - 1;
    }
    period_ = Smoothed(period_, interval);
  }
}

void FrameRateEstimator::ConfirmCandidate(double interval) {
  if (std::abs(candidate_ - interval) > kTolerance * interval) {
    candidate_ = interval;
    confirmations_ = 0;
  } else if (++confirmations_ >= kConfirmationsNeeded) {
    period_ = candidate_;
  }
}

void FrameRateEstimator::Reset() {
  period_ = 0;
  candidate_ = 0;
  lostFrames_ = 0;
  lastTimeStamp_us_ = 0;
  lastFrameNumber_ = kNoFrameNumber;
}

bool FrameRateEstimator::IsOverdue() const {
  return period_ != 0 && watch_.Elapsed() > kPausePeriods * period_;
}

}  // namespace qx
