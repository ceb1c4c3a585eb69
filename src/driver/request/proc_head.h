// One image request, and the bridge between it and its property list.
//
// A request belongs to one thread at a time: the application's while it is prepared, then the
// worker's, the device's or the decoupler's, and the queues between them order the accesses. Its
// lock guards only the state and the step results.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/image/image_layout.h"
#include "driver/request/request_types.h"
#include "runtime/property/component_ref.h"
#include "runtime/thread/stop_watch.h"
#include "runtime/thread/sync_objects.h"

namespace qx {

class CDriver;
class CImageBuffer;

// What the steps and the device settle among themselves while a request is prepared.
struct FormatNegotiation {
  // Best first. Filled by the last converter, narrowed by the active steps before it.
  std::vector<TImageBufferPixelFormat> preferredFormats;
  // What the application asked for; may be Auto or Raw.
  TImageBufferPixelFormat destinationFormat = ibpfMono8;
  // What reaches a step, once its predecessor is prepared. A step that changes it says so here.
  TImageBufferPixelFormat deliveredFormat = ibpfMono8;
  // The order in which the camera sends its pixels, as the codes of its description.
  int tapsXGeometry = 0;
  int tapsYGeometry = 0;

  // Reset by Configure.
  int outstandingOutputBuffers = 0;  // steps that will install a buffer of their own
  bool mustBeProcessed = false;      // the decoupler never lets it bypass the steps
  bool scalingTaken = false;
};

// A value of the request's "Info" list. It is published only when it was assigned.
template <typename T>
struct InfoValue {
  InfoValue& operator=(T newValue) {
    value = newValue;
    changed = true;
    return *this;
  }

  T value{};
  bool changed = false;
};

struct RequestInfo {
  InfoValue<std::int64_t> frameID;
  InfoValue<std::int64_t> frameNr;
  InfoValue<int> exposeTime_us;
  InfoValue<int> exposeStart_us;
  InfoValue<std::int64_t> timeStamp_us;
  InfoValue<double> gain_dB;
  InfoValue<double> missingData_pc;
  InfoValue<int> videoChannel;
};

// For the statistics; in seconds.
struct RequestTiming {
  // The request has been queued for the worker.
  void Queued() { queueWatch = {}; }
  // The device has it: what it waited for the device is its queue time, and its capture begins.
  void ReachedDevice() {
    queueTime = queueWatch.Elapsed();
    captureWatch = {};
  }

  CStopWatch queueWatch;
  CStopWatch captureWatch;
  CStopWatch processingWatch;
  double queueTime = 0;
  double captureTime = 0;
  double imageProcTime = 0;
  double formatConvertTime = 0;
};

class CProcHead {
 public:
  CProcHead(CComponentRef list, int number, CDriver& driver);
  virtual ~CProcHead();

  // kLayoutRequestNumber for the request that is prepared but never executed.
  int Number() const { return number_; }
  // Counts the captures of this driver; stamped when the request is queued.
  std::uint32_t SequenceNumber() const { return sequenceNumber_; }

  // The setting that the request is prepared with, and its two lists for the steps. These are
  // contents handles: EntryAt gives their entries.
  CComponentRef Setting() const { return setting_; }
  CComponentRef ImageProcessing() const { return imageProcessing_; }
  CComponentRef ImageDestination() const { return imageDestination_; }
  // The contents of the step list at `position` of ImageProcessing(), asked of the tree once for
  // each setting that the request is bound to. On the thread that prepares the request.
  CComponentRef ProcessingList(EntryIndex position) const;
  // The request's own "Info", likewise.
  CComponentRef InfoList() const { return infoList_; }

  // Whether the buffer consists of parts, of which none is selected for processing.
  bool HasUnselectedBufferParts() const;

  TRequestResult Result() const { return result_; }
  void SetResult(TRequestResult result);

  // The first result of a step counts. Takes the request's lock.
  void RecordStepResult(int stepNumber, TImageProcessingResult result);
  CCriticalSection& Lock() const { return lock_; }

  // The data size of the current layout, or 0.
  std::uint64_t GetImageSize() const { return layout ? layout->DataSize() : 0; }

  // Publishes the information values and the step results.
  virtual void UpdateRequestInfo();

  // ---- For the core, in the order of a request's life ----

  TRequestState State() const;
  // False when the request was not in the expected state; it then stays as it is, unless forced.
  bool SetState(TRequestState state, TRequestState expected, bool force);

  // Attaches the memory that the application described while the request was being configured, in
  // place of any earlier. Returns 0 or an error code.
  int ValidateAndConfigureUserBuffer();
  // The layout over that memory, or null.
  CImageLayout2D* UserLayout() { return userLayout_.Buffer() ? &userLayout_ : nullptr; }
  // Whether an image has been placed in that memory since Configure.
  bool IsUserBufferInstalled() const { return userBufferInstalled_; }
  void MarkUserBufferInstalled() { userBufferInstalled_ = true; }

  // Readies the request for an acquisition as that request control describes it.
  void Configure(CComponentRef requestControl);
  // Takes the setting of the same name when a load has replaced the settings since. Under the
  // chain lock, which the load holds while it replaces them.
  void FollowReplacedSetting();
  TImageRequestControlMode Mode() const { return mode_; }
  int ResultQueue() const { return resultQueue_; }
  void SetSequenceNumber(std::uint32_t number) { sequenceNumber_ = number; }

  // Gives up the image that the request carries along the chain, if any.
  void DiscardImage();
  // Where an image goes that has to leave the ring, unless there is a user buffer.
  CImageLayout2D& DeliveryLayout() { return deliveryLayout_; }
  // Names the image that the application gets, whose buffer is in use until ReleaseImage.
  void SetFinalImage(CImageLayout2D* image);
  // Brings the "Image" list up to date.
  void PublishImageBuffer();
  void ReleaseImage();

  // The image at the point of the chain that the request has reached. Not owned; may be null.
  CImageLayout2D* layout = nullptr;
  FormatNegotiation negotiation;
  RequestInfo info;
  RequestTiming timing;

 private:
  struct StepResult {
    CComponentRef property;
    TImageProcessingResult published;
    std::optional<TImageProcessingResult> recorded;
  };

  void BindSetting(CComponentRef setting, std::uint32_t replacements);
  void UpdateRequestInfoVisibility(CComponentRef switches) const;
  void PublishStepResults();

  CDriver& driver_;
  const int number_;
  const CComponentRef contents_;
  const CComponentRef infoList_;
  const std::unique_ptr<CImageBuffer> imageBuffer_;

  mutable CCriticalSection lock_;  // guards the two below
  TRequestState state_ = TRequestState::kIdle;
  std::vector<StepResult> stepResults_;  // by step number

  TImageRequestControlMode mode_ = TImageRequestControlMode::kManual;
  int resultQueue_ = 0;
  std::uint32_t sequenceNumber_ = 0;
  TRequestResult result_ = TRequestResult::kOK;

  // Taken anew when the setting's stamp differs: no two lists ever have the same.
  std::optional<int> settingStamp_;
  std::optional<int> requestInfoStamp_;
  // What the setting is found by again after it was replaced, and how many replacements it knows.
  std::string settingName_;
  std::uint32_t settingReplacements_ = 0;
  CComponentRef setting_;
  CComponentRef imageProcessing_;
  CComponentRef imageDestination_;
  mutable std::vector<CComponentRef> processingLists_;  // by position; invalid until looked up

  CImageLayout2D deliveryLayout_;
  CImageLayout2D userLayout_;
  bool userBufferInstalled_ = false;
  CImageLayout2D* finalImage_ = nullptr;
};

}  // namespace qx
