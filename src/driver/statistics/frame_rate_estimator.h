// Turns the arrival of frames into a smoothed frame period, and counts the frames that went missing
// in between. It has no lock.
#pragma once

#include <cstdint>

#include "runtime/thread/stop_watch.h"

namespace qx {

class FrameRateEstimator {
 public:
  static constexpr std::int64_t kNoFrameNumber = -1;

  // One frame. With a time stamp of 0 the host's clock stands in.
  void Update(std::uint64_t timeStamp_us, std::int64_t frameNumber);
  void Reset();

  // 0 while the period is unknown.
  double FramesPerSecond() const { return period_ != 0 ? 1 / period_ : 0; }
  std::uint32_t LostFrames() const { return lostFrames_; }
  // Whether ten periods have passed on the host's clock, which only frames without a stamp set.
  bool IsOverdue() const;

 private:
  void AddNumberedInterval(double interval);
  void AddUnnumberedInterval(double interval);
  void ConfirmCandidate(double interval);

  CStopWatch watch_;
  double period_ = 0;     // in seconds, like all intervals
  double candidate_ = 0;  // the first of a run of agreeing intervals, while there is no period
  std::uint32_t confirmations_ = 0;
  std::uint32_t lostFrames_ = 0;
  std::uint64_t lastTimeStamp_us_ = 0;
  std::int64_t lastFrameNumber_ = kNoFrameNumber;
};

}  // namespace qx
