// One user's binding to the hardware SDK: the loaded library and at most one open device.
//
// It wraps the operations that take several calls or a look at the error word; all others are
// called on Device() and Kernel(). Opening and closing belong to one thread. In between, any
// thread may call, as long as only one programs and starts snaps.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "grabber/sdk/sdk_kernel.h"
#include "qx/board_sdk.h"
#include "qx/function_ref.h"
#include "qx/pixel_format.h"

namespace qx {

class CLibraryLoader;
class LogMsgWriter;

// What CQxSDK::StartSnap captures, and where to.
struct SnapRequest {
  enum FieldSelection : int { kSingleField = 0, kInterlaced = 1, kInvertedInterlaced = 2 };

  void* buffer = nullptr;
  std::size_t size = 0;  // of the image, in bytes
  int fieldSelection = kSingleField;
  int snapMode = kSdkAnyField;
  int offsetX = 0;
  int offsetY = 0;
  int sourceWidth = 0;
  int destinationWidth = 0;
  int sourceHeight = 0;
  int destinationHeight = 0;
  bool scale = false;
  std::uint32_t id = 0;
};

class CQxSDK {
 public:
  // Throws ELibraryNotFound or EExportedSymbolNotFound. `initFunctionName` may be empty.
  CQxSDK(const std::string& libraryName, LogMsgWriter& log, const std::string& initFunctionName);
  CQxSDK(const CQxSDK&) = delete;
  CQxSDK& operator=(const CQxSDK&) = delete;
  ~CQxSDK();  // closes the device

  // The library's answer: positive for a board.
  int GetBoardInfo(int boardIndex, SdkBoardInfo& info);
  BoardType GetBoardType() const { return boardType_; }  // of the last GetBoardInfo
  // The number of bytes read; 0 when the library cannot read any.
  int GetUserEEPROMData(int boardIndex, std::span<std::byte> buffer) const;

  // Opens the device. Throws EOpenDeviceFatalError.
  void Initialize(const std::vector<std::string>& initTable);

  SdkDevice* Device() const { return device_.load(std::memory_order_acquire); }  // null until open
  SdkKernel Kernel() const { return {Device(), kernel_}; }

  // All that follows needs the open device.

  // Logs, keeps and clears the device's error. Returns its code, 0 for none.
  int CheckError();
  // The same after operations that set the board up: whether it took them, as it does despite a
  // mere warning.
  bool Accepted();
  int LastError() const { return lastError_; }
  const char* ErrorText() const;  // the device's; never null

  void SetAOI(int x, int y, int width, int height);
  void SetClampWindow(int start, int length);
  void SetFieldGateWindow(int start, int length);
  // These two say whether the board took the value.
  bool SetGain(double decibels, int selector);
  bool SetPixelFormat(TImageBufferPixelFormat format);

  // 0 when the snap is queued, -1 when not. `queuing` is called once the board has the snap's id,
  // right before it is queued.
  int StartSnap(const SnapRequest& request, FunctionRef<void()> queuing);
  int StartSnap(const SnapRequest& request) {
    return StartSnap(request, [] {});
  }
  // An SdkResult: that of the wait, or else that of the snap, which `arrived` then tells. A
  // time-out of 0 is no limit.
  int WaitForSnap(int timeoutMs, SdkSnapInfo& info, bool* arrived = nullptr);
  // The same without waiting: kSdkTimeout while the oldest snap has not ended.
  int PollSnap(SdkSnapInfo& info, bool* arrived = nullptr);

 private:
  void ResolveFunctions(const std::string& initFunctionName);
  template <typename Function>
  Function* ResolveRequiredSymbol(const std::string& name) const;
  void ReplaceWindow(SdkAxis axis, SdkWindowKind kind, int start, int length);
  std::uint16_t TakeErrorWord();
  int AwaitSnap(int sdkTimeoutMs, SdkSnapInfo& info, bool* arrived);

  LogMsgWriter& log_;
  std::unique_ptr<CLibraryLoader> library_;
  decltype(&qxGetBoardInfo) getBoardInfo_ = nullptr;
  decltype(&qxOpenDevice) openDevice_ = nullptr;
  decltype(&qxCloseDevice) closeDevice_ = nullptr;
  decltype(&qxGetUserE2PromData) getUserEeprom_ = nullptr;
  SdkLibraryInit* libraryInit_ = nullptr;
  SdkKernel::Entries kernel_;

  std::atomic<SdkDevice*> device_ = nullptr;  // threads that run before the open look at it
  std::atomic<int> lastError_ = 0;
  BoardType boardType_{};
};

// The SDK's gain word for a gain in dB. It wraps from about 30.1 dB on.
std::uint16_t GainWord(double decibels);

// Writes a message of the SDK at the level that its wording suggests.
void LogSdkMessage(LogMsgWriter& log, const char* message);

}  // namespace qx
