// What all four kinds of board share: trigger, video channel and transfer format, the wait for a
// frame, the digital I/O, and the thread that turns the frame-start interrupt into a driver event.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "grabber/funcobj/board_io.h"
#include "grabber/funcobj/programmed.h"
#include "grabber/funcobj/sdk_grabber_func_obj.h"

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

  // For ApplyRequestSettings. Each programs the board only if the value has changed.
  void ApplyTrigger(const Trigger& trigger);
  void ApplyVideoChannel(int channel);
  void ApplyPixelFormat(TImageBufferPixelFormat format);
  void SetLineMode(ScanMode mode);

 private:
  int WaitForImage(CProcHead& request, const CGrabberData& data) override;
  int AwaitOwnFrame(CProcHead& request, const CGrabberData& data);
  std::optional<int> GetCapturedLineCount() override;
  int EndTimedOutSnap(const CProcHead& request);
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

  std::mutex eventThreadMutex_;  // any thread may start or stop it
  CThread eventThread_;
};

}  // namespace qx
