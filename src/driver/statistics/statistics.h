// A device's "Statistics" list and the counters behind it. The worker feeds it, and the application
// may reset it at any time; each operation takes the tree lock, which guards all of it but the
// device's own count of lost images.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "driver/request/proc_head.h"
#include "driver/statistics/frame_rate_estimator.h"
#include "runtime/log/log_writer.h"

namespace qx {

class Statistics {
 public:
  // See CDriver::UpdateCustomStatistics.
  using Hook = std::function<void(TRequestResult, const CProcHead*, bool reset)>;

  struct Failures {
    int timedOut;
    int aborted;
    int incomplete;
    double missingDataAverage_pc;
    std::int64_t retransmits;
  };

  Statistics(CComponentRef driverData, const LogMsgWriter& log, Hook hook);

  const LogMsgWriter& Log() const { return log_; }

  // For every finished request. One that a reset swallows is not `delivered`: it is no error, and
  // has no part in the rates.
  void UpdateStatistics(TRequestResult result, const CProcHead& request, bool delivered);
  // For a worker with nothing to do: drops the rates to 0 once the next frame is overdue.
  void ApplyIdleRule();
  void PublishLostImagesCount() const;
  // For the device, from any thread: images that it lost without a frame number to show it. They
  // are published with the next finished request.
  void CountLostImages(std::uint32_t count) { lostImages_ += count; }
  Failures FailuresSoFar() const;

 private:
  struct Counters {
    std::uint32_t frames = 0;
    std::uint32_t errors = 0;
    std::uint32_t timeouts = 0;
    std::uint32_t aborts = 0;
    std::uint32_t incomplete = 0;
    std::uint64_t averageImageSize = 0;  // in bytes; 0 before the first image
  };

  int ResetStatistics();
  void FeedRates(TRequestResult result, const CProcHead& request);
  void UpdateAverageImageSize(std::uint64_t size);
  double GetBandwidthConsumed() const;
  void PublishRates() const;
  void PublishTimes(const RequestTiming& timing) const;
  void CountIncompleteFrame(double missingData_pc);
  void Count(std::uint32_t& counter, EntryIndex index) const;
  CComponentRef Entry(EntryIndex index) const;

  const LogMsgWriter& log_;
  const Hook hook_;
  const CComponentRef contents_;
  FrameRateEstimator estimator_;
  Counters counters_;
  std::atomic<std::uint64_t> lostImages_ = 0;  // what the device counted; a reset zeroes it
};

}  // namespace qx
