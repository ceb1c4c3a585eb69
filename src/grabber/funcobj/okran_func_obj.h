// What all four kinds of board share: trigger, video channel and transfer format, the wait for a
// frame, the digital I/O, and the thread that turns the frame-start interrupt into a driver event.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "grabber/funcobj/board_io.h"
#include "grabber/funcobj/programmed.h"
#include "grabber/funcobj/sdk_grabber_func_obj.h"
#include "grabber/funcobj/snap_matcher.h"

namespace qx {

class COkranFuncObj : public CqxSDKGrabberFuncObj {
 public:
  // Makes the opened board follow the properties.
  void InitExternalListAccess(CComponentRef driverData) final;
  int EventSettingsChanged() override;
  void Close() override;

 protected:
  COkranFuncObj(CDriver& owner, std::string className, CQxSDK& sdk);

  // The board's own part of InitExternalListAccess.
  virtual void InitBoard() = 0;
  // Of the message when that fails; takes the function, the list, the text and the code.
  virtual const char* InitFailureWording() const;

  // For a board's constructor. Adds the trigger features to the "Camera" list.
  CComponentRef CreateBase();
  // Last of all: publishes the I/O and keeps it. Returns its list.
  CComponentRef CreateIOSubSystem(std::unique_ptr<BoardIO> io, BoardIO::Names outputs,
                                  BoardIO::Names inputs);

  // For ApplyRequestSettings. Each programs the board only if the value has changed, and returns
  // false when the board refused it: the request is then not captured.
  [[nodiscard]] bool ApplyTrigger(const Trigger& trigger);
  [[nodiscard]] bool ApplyVideoChannel(int channel);
  [[nodiscard]] bool ApplyPixelFormat(TImageBufferPixelFormat format);
  [[nodiscard]] bool SetLineMode(ScanMode mode);

  // Sends `value` by `calls`, operations of the device, unless the board holds it already. False
  // when the device tells that it refused them.
  template <typename T, typename Calls>
  [[nodiscard]] bool Apply(Programmed<T>& setting, const T& value, Calls&& calls) {
    return setting.Apply(value, [&] {
      calls();
      return sdk_.Accepted();
    });
  }

  // For a board whose first requests may program only part of it: the board is taken to hold what
  // it was opened with, or is sent everything again.
  void PresumeOpeningSettings();
  void ForgetSettings();

 private:
  int WaitForImage(CProcHead& request, const CGrabberData& data) override;
  int AwaitOwnFrame(CProcHead& request, const CGrabberData& data);
  int Deliver(CProcHead& request, const CGrabberData& data, const SnapOutcome& outcome);
  void TakeAhead(SnapOutcome outcome);
  bool MayBeLaterSnaps(const SnapOutcome& outcome, std::uint32_t own) const;
  static bool TellsNextSnapLeft(const SnapOutcome& timeOut, std::uint32_t own);
  static bool SurelyQueued(const SdkSnapInfo& timeOut);
  static bool HadLeft(const SnapOutcome& outcome, std::uint32_t own);
  bool NextHasLeft(std::uint32_t own) const;
  void LeaveBehind(const snap_match::Behind& behind, std::uint32_t decided);
  void ForgetOldestAhead(int cost);
  void ForgetAhead();
  void EraseAhead(std::ptrdiff_t count);
  SnapOutcome LeastNaming(std::uint32_t snapId, const SnapOutcome& outcome) const;
  snap_match::Decision Match(const CProcHead& request);
  SnapOutcome AwaitOutcome(const CProcHead& request, std::optional<int> timeout_ms);
  int JudgeOwnFrame(CProcHead& request, const CGrabberData& data, int result);
  std::optional<int> GetCapturedLineCount() override;
  std::optional<int> ReadLineCounter();
  int EndTimedOutSnap(const CProcHead& request);
  void AbortOldestSnap();
  void LogHWSnapInfo(const CProcHead& request);

  void TriggerChanged(CComponentRef mode);
  void EventThreadLoop(std::stop_token stop);
  void RunEventThread(bool run);

  std::unique_ptr<BoardIO> io_;

  // The worker's own.
  Programmed<Trigger> trigger_;
  Programmed<int> videoChannel_;
  Programmed<TImageBufferPixelFormat> pixelFormat_;
  Programmed<ScanMode> scanMode_;
  std::atomic<bool> softwareTrigger_ = false;  // tells the image generator to fire it

  // The image generator's own: the lines of a kept incomplete frame, for the request it decides,
  // and that request's snap id.
  std::optional<std::optional<int>> keptLines_;
  std::uint32_t deciding_ = 0;
  bool lookedAhead_ = false;  // the one outcome kept came by a look after the last request
  // Every snap up to this id has left the board: a call found nothing outstanding after it was
  // queued.
  std::optional<std::uint32_t> settled_;

  std::mutex eventThreadMutex_;  // any thread may start or stop it
  CThread eventThread_;
};

}  // namespace qx
