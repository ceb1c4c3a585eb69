// The capture loop. The worker programs the board, starts a snap into the request's buffer and
// queues the request here; the image generator, a thread of this object, waits for each frame in
// turn and runs the processing steps on it. Frames are never copied on the way.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "driver/request/queue.h"
#include "grabber/funcobj/frame_start_losses.h"
#include "grabber/funcobj/grabber_func_obj.h"
#include "grabber/funcobj/started_snaps.h"
#include "runtime/thread/thread.h"

namespace qx {

class CqxSDKGrabberFuncObj : public CGrabberFuncObj {
 public:
  // On the worker's thread.
  bool CanAcceptRequest() override;
  int Execute(CProcHead& request) override;
  int ProcessRequest(CProcHead& request) override;
  int DeviceControl(DeviceControlCode code, std::span<const int> arguments) override;

  int QueryOutputFormatExecute(CProcHead& request) override;
  // Aborts what is under way and ends the image generator. The SDK is not used afterwards.
  void Close() override;

 protected:
  // Starts the image generator, which touches nothing of a derived class until a request comes.
  CqxSDKGrabberFuncObj(CDriver& owner, std::string className, CQxSDK& sdk);

  // On the worker's thread: programs what differs from the last request. A result other than kOK
  // ends the request without a capture.
  virtual TRequestResult ApplyRequestSettings(const CGrabberData& data) = 0;

  // On the image generator's thread: an SdkResult, which is 0 when the frame is in the buffer.
  virtual int WaitForImage(CProcHead& request, const CGrabberData& data) = 0;
  // The lines of an incomplete frame, if the board can tell.
  virtual std::optional<int> GetCapturedLineCount() = 0;

  // What one wait on the board gave: a frame, which `arrived` tells, or a wait code. Except after
  // kSdkWaitAborted, `info` tells of the snap that it concerns.
  struct SnapOutcome {
    int result = kSdkWaitAborted;
    bool arrived = false;
    SdkSnapInfo info{};
    std::optional<int> lines;         // of an incomplete frame taken ahead, as the board told then
    std::uint32_t newestStarted = 0;  // id of the last snap that the board may have had by then
    // Every snap up to this id had left the board before it was taken, so it is none of theirs.
    std::optional<std::uint32_t> settled;
    // With kSdkWaitAborted: no snap was outstanding. Otherwise that code ended the oldest snap.
    bool noneOutstanding = false;
  };

  // The id that the request's snap is started with.
  static std::uint32_t SnapIdOf(const CProcHead& request);
  // Whose snap an id tells of, next to `request`'s own.
  enum class SnapOwner { kRequest, kLaterRequest, kEarlierRequest };
  SnapOwner OwnerOf(std::uint32_t snapId, const CProcHead& request);
  // The same for the frame that snapInfo_ tells of; one that is not `request`'s is logged. Stamps
  // the request with the frame's time in any case.
  SnapOwner CheckForIDOverruns(CProcHead& request);

  // A snap that may still end, although its request has been finished: after an abort that may
  // come too late, or when the board's order leaves it open. The matching may take the first
  // outcome with its id for its end, at no cost.
  void NoteStray(std::uint32_t snapId);
  bool IsStray(std::uint32_t snapId) const;
  // Once a later snap has ended, no earlier one can.
  void ForgetStrays() { strays_.clear(); }
  // Its outcome has come, and a snap ends once.
  void ForgetStray(std::uint32_t snapId) { std::erase(strays_, snapId); }
  // The request's snap was lost, or its frame reaches no request. Not while all are aborted.
  void NoteLostImage() {
    if (!aborting_) ++lostImages_;
  }

  CQxSDK& sdk_;
  StartedSnaps startedSnaps_;  // the worker adds, the image generator reads
  // The image generator's own.
  SdkSnapInfo snapInfo_{};          // of the outcome that decides the request
  std::vector<SnapOutcome> ahead_;  // taken from the board, not yet given to a request
  // Outcomes that left those while they carried the id of a request not yet decided, which weighs
  // them when it is delivered.
  std::vector<SnapOutcome> named_;
  // For each count of the first of those: what it costs at least that earlier requests' snaps
  // had just those (see snap_matcher.h).
  std::vector<int> behind_ = {0};
  std::vector<std::uint32_t> strays_;  // ids of snaps whose outcome may still come

 private:
  // A request and how its start went; without a request, the mark up to which an abort reaches.
  struct Capture {
    CProcHead* request = nullptr;
    TRequestResult startResult = TRequestResult::kOK;
  };

  TRequestResult Program(CProcHead& request, const CGrabberData& data);
  TRequestResult PrepareBuffer(CProcHead& request, const CGrabberData& data);
  bool StartAcquisition(const CProcHead& request, const CGrabberData& data);
  void AbortAllRequests();
  std::optional<std::int64_t> ReadTriggerCount(const CGrabberData& data);
  void CountLostImages(const CProcHead& request);

  void ThreadImageGenerator(std::stop_token stop);
  TRequestResult AwaitFrame(const Capture& capture);
  TRequestResult JudgeResultValue(CProcHead& request, int waitResult);
  std::string ReportLines(CProcHead& request);
  void PostResult(CProcHead& request, TRequestResult result);

  CQueue<Capture> queue_;
  std::atomic<int> pending_ = 0;  // started, and not yet handed on
  std::atomic<bool> aborting_ = false;
  CEvent abortMarkPassed_;

  FrameStartLosses frameStartLosses_;
  // The image generator's own.
  std::uint32_t lostImages_ = 0;  // not yet counted in the statistics
  std::int64_t frameCount_ = 0;
  std::uint32_t lastExpectedId_ = 0;
  bool wrapToggle_ = false;

  CThread imageGenerator_;
};

}  // namespace qx
