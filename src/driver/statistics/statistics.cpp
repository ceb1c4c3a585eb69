#include "driver/statistics/statistics.h"

#include <algorithm>
#include <climits>

#include "driver/driver_lists.h"
#include "runtime/property/method_bridge.h"
#include "runtime/property/property_builder.h"
#include "runtime/property/scopes.h"
#include "runtime/text.h"

namespace qx {
namespace {

using enum FeatureLevel;

enum : EntryIndex {
  kResetStatistics,
  kFramesPerSecond,
  kBandwidthConsumed,
  kFrameCount,
  kErrorCount,
  kTimedOutRequestsCount,
  kAbortedRequestsCount,
  kLostImagesCount,
  kFramesIncompleteCount,
  kMissingDataAverage,
  kRetransmitCount,
  kQueueTime = 12,
  kCaptureTime,
  kImageProcTime,
  kFormatConvertTime,
};

struct Statistic {
  EntryIndex index;
  const char* name;
  ValueType type;
  FeatureLevel level;
  const char* doc;
  const char* format = "";

  bool IsCumulative() const { return index >= kFrameCount && index <= kRetransmitCount; }
};

// How the documentation of a cumulative value ends.
constexpr char kSinceReset[] =
    " since this device has been initialised OR since the last reset of the statistical data";

constexpr Statistic kStatistics[] = {
    {kFramesPerSecond, "FramesPerSecond", ValueType::kDouble, kBeginner,
     "Frames per second calculated from the timestamps delivered from the device driver"},
    {kBandwidthConsumed, "BandwidthConsumed", ValueType::kDouble, kBeginner,
     "The current bandwidth consumed by this device in KB/s based on the average buffer size and "
     "the timestamps delivered from the device driver",
     "%.3f"},
    {kFrameCount, "FrameCount", ValueType::kInt, kBeginner, "The number of frames captured"},
    {kErrorCount, "ErrorCount", ValueType::kInt, kBeginner,
     "The number of requests that have not been delivered flawless"},
    {kTimedOutRequestsCount, "TimedOutRequestsCount", ValueType::kInt, kExpert,
     "The number of requests that timed out"},
    {kAbortedRequestsCount, "AbortedRequestsCount", ValueType::kInt, kExpert,
     "The number of requests aborted"},
    {kLostImagesCount, "LostImagesCount", ValueType::kInt, kExpert,
     "The number of images that have been lost(because of missing buffers or other problems)"},
    {kFramesIncompleteCount, "FramesIncompleteCount", ValueType::kInt, kExpert,
     "The number of requests that have not been captured completely"},
    {kMissingDataAverage, "MissingDataAverage_pc", ValueType::kDouble, kExpert,
     "The average of data missing in incomplete images in percent"},
    {kRetransmitCount, "RetransmitCount", ValueType::kInt64, kExpert,
     "The number of retransmit requests issued due to temporary bus bandwidth shortages or other "
     "transmission problems"},
    {kQueueTime, "QueueTime_s", ValueType::kDouble, kGuru,
     "The overall time an image request spent inside the device drivers capture queue waiting to "
     "be filled with data"},
    {kCaptureTime, "CaptureTime_s", ValueType::kDouble, kGuru,
     "The overall time an image request spent in the device drivers processing chain"},
    {kImageProcTime, "ImageProcTime_s", ValueType::kDouble, kExpert,
     "The complete time needed by the host CPU for processing one image NOT including the "
     "acquisition time but including the format conversion time"},
    {kFormatConvertTime, "FormatConvertTime_s", ValueType::kDouble, kExpert,
     "The time needed by the host CPU to generate the user defined destination pixel format from "
     "the pixel format delivered by the HW"},
};

CComponentRef CreateList(CComponentRef driverData) {
  const CComponentRef list =
      AddList(driverData, {.index = driver_data_entry::kStatistics,
                           .name = "Statistics",
                           .flags = kReadable | kNotStored,
                           .doc = "Features in this list will provide various driver and device "
                                  "related statistical information"});
  for (const Statistic& entry : kStatistics) {
    list.CreateProperty(entry.name, entry.type, kInfo, 1, entry.format, entry.index)
        .SetAttr45(entry.level)
        .SetDocString(std::string(entry.doc) + (entry.IsCumulative() ? kSinceReset : ""));
  }
  return list;
}

}  // namespace

Statistics::Statistics(CComponentRef driverData, const LogMsgWriter& log, Hook hook)
    : log_(log), hook_(std::move(hook)), contents_(CreateList(driverData).Contents()) {
  AddMethod<&Statistics::ResetStatistics>(
      contents_, *this,
      {.index = kResetStatistics,
       .name = "ResetStatistics@i",
       .doc = "Calling this method will reset all statistical data to its default value"})
      .SetAttr45(kExpert);
}

void Statistics::UpdateStatistics(TRequestResult result, const CProcHead& request, bool delivered) {
  using enum TRequestResult;
  const TreeLock lock;
  if (delivered) FeedRates(result, request);
  PublishRates();
  Count(counters_.frames, kFrameCount);
  PublishTimes(request.timing);
  if (delivered && result != kOK) Count(counters_.errors, kErrorCount);
  if (result == kTimeout) Count(counters_.timeouts, kTimedOutRequestsCount);
  if (result == kRequestAborted) Count(counters_.aborts, kAbortedRequestsCount);
  if (result == kFrameIncomplete) CountIncompleteFrame(request.info.missingData_pc.value);
  hook_(result, &request, false);
}

void Statistics::FeedRates(TRequestResult result, const CProcHead& request) {
  using enum TRequestResult;
  // Any other request still carries the number and the stamp of an earlier frame.
  if (result == kOK && request.Mode() != TImageRequestControlMode::kTrial) {
    estimator_.Update(request.info.timeStamp_us.value, request.info.frameNr.value);
  }
  if (result >= kOK && result != kRequestAborted) UpdateAverageImageSize(request.GetImageSize());
}

void Statistics::UpdateAverageImageSize(std::uint64_t size) {
  std::uint64_t& average = counters_.averageImageSize;
  average = average == 0 ? size : (4 * average + size) / 5;
}

// In kilobytes per second.
double Statistics::GetBandwidthConsumed() const {
  return static_cast<double>(counters_.averageImageSize) * estimator_.FramesPerSecond() / 1000.0;
}

void Statistics::PublishRates() const {
  Entry(kFramesPerSecond).WriteDouble(estimator_.FramesPerSecond());
  Entry(kBandwidthConsumed).WriteDouble(GetBandwidthConsumed());
}

void Statistics::PublishTimes(const RequestTiming& timing) const {
  Entry(kQueueTime).WriteDouble(timing.queueTime);
  Entry(kCaptureTime).WriteDouble(timing.captureTime);
  Entry(kImageProcTime).WriteDouble(timing.imageProcTime);
  Entry(kFormatConvertTime).WriteDouble(timing.formatConvertTime);
}

void Statistics::CountIncompleteFrame(double missingData_pc) {
  if (missingData_pc >= 0) {
    const CComponentRef average = Entry(kMissingDataAverage);
    const double count = counters_.incomplete;
    average.WriteDouble((average.ReadDouble() * count + missingData_pc) / (count + 1));
  }
  Count(counters_.incomplete, kFramesIncompleteCount);
}

void Statistics::Count(std::uint32_t& counter, EntryIndex index) const {
  Entry(index).WriteInt(static_cast<int>(++counter));
}

void Statistics::ApplyIdleRule() {
  const TreeLock lock;
  if (!estimator_.IsOverdue()) return;
  estimator_.Reset();
  PublishRates();
}

void Statistics::PublishLostImagesCount() const {
  const TreeLock lock;
  const std::uint64_t lost = std::uint64_t{estimator_.LostFrames()} + lostImages_;
  Entry(kLostImagesCount).WriteInt(static_cast<int>(std::min<std::uint64_t>(lost, INT_MAX)));
}

Statistics::Failures Statistics::FailuresSoFar() const {
  const TreeLock lock;
  return {Entry(kTimedOutRequestsCount).ReadInt(), Entry(kAbortedRequestsCount).ReadInt(),
          Entry(kFramesIncompleteCount).ReadInt(), Entry(kMissingDataAverage).ReadDouble(),
          Entry(kRetransmitCount).ReadInt64()};
}

int Statistics::ResetStatistics() {
  try {
    const TreeLock lock;
    estimator_.Reset();
    counters_ = {};
    lostImages_ = 0;
    hook_(TRequestResult::kOK, nullptr, true);
    for (const Statistic& entry : kStatistics) Entry(entry.index).WriteInt(0);
    return kNoError;
  } catch (const Eqx& error) {
    return ReportError(log_, "qx::CDriver::ResetStatistics", error.getErrorCode(),
                       sprintfToString("Failed reset statistical data(%s/%d)", error.what(),
                                       error.getErrorCode()));
  }
}

CComponentRef Statistics::Entry(EntryIndex index) const {
  return CComponentRef{SiblingHandle(contents_.Handle(), index)};
}

}  // namespace qx
