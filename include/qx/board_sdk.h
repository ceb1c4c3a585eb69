// The interface of the hardware SDK library qxOKRAN, which is loaded at run time.
// Every export and every device operation may be called from any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "qx/board_codes.h"
#include "qx/export.h"

namespace qx {

inline constexpr int kSdkUserEepromSize = 128;
inline constexpr int kSdkMaxQueuedSnaps = 64;
inline constexpr int kSdkWaitForever = -1;

// What a board's factory EEPROM says. The texts are null-terminated.
struct SdkBoardInfo {
  std::uint16_t recordVersion;
  BoardType type;
  char serial[20];
  char deviceVersion[6];
  char product[20];
  std::uint16_t boardMemoryMb;
  std::uint16_t captureMemoryHigh;  // see CaptureMemory()
  std::uint16_t captureMemoryLow;
  std::uint16_t processorClockMhz;
  char productionDate[10];
  char testDate[10];
  std::uint8_t revision;
  std::uint32_t options;

  // The capture memory of all boards together, in bytes.
  constexpr std::uint32_t CaptureMemory() const {
    return std::uint32_t{captureMemoryHigh} << 16 | captureMemoryLow;
  }
};

// Where and how much the next snap stores. Each array holds a value for either field.
struct SdkGrabParameters {
  std::uint16_t startField;       // an SdkStartField
  std::uint16_t fieldCount;       // 2 weaves two fields into one frame
  std::uint32_t bufferOffset[2];  // into the memory window
  std::uint16_t width[2];
  std::uint16_t lines[2];
  std::uint16_t lineStep[2];
  std::uint16_t firstLine[2];  // 1 for the field that holds the frame's second line
};

struct SdkSnapInfo {
  std::uint64_t timeStampUs;  // the board's clock at the start of the frame
  std::uint32_t byteCount;
  std::uint32_t snapId;
  std::uint16_t result;  // an SdkResult
  std::uint32_t lineCount;
};

// An open board. The order of the operations is part of the library's binary interface.
//
// An operation that fails sets the error word and text, which stay until the caller clears them.
class SdkDevice {
 public:
  std::atomic<std::uint16_t> errorWord = 0;      // an SdkResult and SdkErrorBits
  std::atomic<const char*> errorText = nullptr;  // null, or valid until the device is closed

  // The page-aligned memory that snaps can write to.
  std::byte* windowBase = nullptr;
  std::uint32_t windowLength = 0;

  // Snaps. Snap takes a copy of all that describes the frame, so the next one can be programmed
  // while it is queued. Results come back in order.
  virtual void GetGrabParameters(SdkGrabParameters* parameters) = 0;
  virtual void SetGrabParameters(const SdkGrabParameters* parameters) = 0;
  virtual void SetScaling(int scaler, bool enable, int filter) = 0;
  virtual void SetWindow(SdkAxis axis, int first, int last, int step, SdkWindowKind kind,
                         bool enable) = 0;
  virtual void ApplyWindow() = 0;  // the capture window takes effect
  virtual void SetOutputFormat(SdkOutputFormat format) = 0;
  virtual void SetSnapId(std::uint32_t id) = 0;
  virtual void Snap(SdkSnapKind kind) = 0;
  // kSdkOk with the oldest snap's outcome in `info`, kSdkTimeout, or kSdkWaitAborted, which is
  // also the immediate answer when no snap is outstanding; any other code has ended the oldest
  // snap without a frame. Except after kSdkWaitAborted, `info` tells of the snap waited for: on a
  // time-out its id and what it has stored so far, and the snap stays queued. A time-out of 0
  // only looks.
  virtual int WaitForSnap(int timeoutMs, SdkSnapInfo* info, std::size_t infoSize) = 0;
  // An aborted snap leaves no result and, once this has returned, writes no memory.
  virtual int AbortSnap(SdkAbortMode mode, int timeoutMs) = 0;

  // The camera interface.
  virtual void SetCameraTaps(int code) = 0;  // SdkCameraCode
  virtual void SetPixelClockEdge(SdkClockEdge edge) = 0;
  virtual void SetPixelDepthReduction(int bits) = 0;  // 0 is none
  virtual void SetDataValidEnable(bool enable) = 0;
  virtual void SetLineCounterEnable(bool enable) = 0;
  virtual void SelectVideoChannel(std::uint16_t input) = 0;  // counted from 1

  // The analog front end.
  virtual void SetGain(std::uint16_t selector, std::uint16_t gain) = 0;
  virtual void SetOffset(std::uint16_t selector, std::uint16_t offset) = 0;  // two's complement
  virtual double SetScanRate(double megahertz) = 0;  // returns the rate in effect
  virtual void SetLineFrequency(int hertz) = 0;      // 0 selects the digital clock
  virtual void SetSyncSource(std::uint16_t source) = 0;
  virtual void SetVideoControl(SdkVideoControl control, int value) = 0;

  // The trigger. It also governs the snaps that are queued already.
  virtual void SetTriggerMode(SdkTriggerMode mode) = 0;
  virtual void SetTriggerEdge(SdkEdge edge) = 0;
  virtual void SetTriggerPeriod(int milliseconds) = 0;  // 0 is none

  // Digital inputs and outputs.
  virtual void SetIOMode(SdkIoMode mode) = 0;
  virtual void SetOutput(int output, int level) = 0;
  virtual std::uint32_t ReadDigitalInputs() = 0;
  // `intervals` counts in kSdkPulseUnitUs and ends with kSdkPulseListEnd.
  virtual void SetPulseSequence(int output, int control, const int* intervals) = 0;
  virtual void SetRtcPulse(SdkRtcStart start, std::uint32_t width, std::uint32_t period) = 0;
  virtual void SetRtcPolarity(int polarity) = 0;
  virtual void SetRtcDivider(double divider) = 0;
  virtual void SetRtcOutput(int output) = 0;

  // Events are kept from the first call of either operation on; ResetEvents drops those kept so
  // far, and ends a wait for one. WaitForEvent takes one and returns its SdkEventBits, or
  // kSdkTimeout (test that first).
  virtual void ResetEvents() = 0;
  virtual int WaitForEvent(int mask, int timeoutMs, int flags) = 0;

  virtual std::uint32_t ReadRegister(SdkRegister address, int bank, int flags) = 0;
  // A write of no bytes changes nothing, but fails, and says why, where the EEPROM cannot be read.
  virtual void WriteUserEEPROM(std::uint16_t offset, std::uint16_t length, const void* data) = 0;

 protected:
  ~SdkDevice() = default;  // qxCloseDevice ends a device
};

using SdkLibraryInit = int();
using SdkLogCallback = void(void* context, const char* message);

extern "C" {

// Positive for a board (its bridge from bit 8 up, its slot below); anything else ends the boards.
QX_EXPORT int qxGetBoardInfo(int boardIndex, SdkBoardInfo* info);

// Returns the number of bytes read.
QX_EXPORT int qxGetUserE2PromData(int boardIndex, int length, void* buffer);

// `initTable` ends with a null and holds these lines:
//   [OKRAN]
//   SetLogDevice "CALLBACK 0x<SdkLogCallback> 0x<context>"   optional
//   SelBoard <index>
//   AllocFrameBuffer <bytes>                                 optional
//   ReloadFPGA <0 or 1>                                      optional
//   SetInputBuffer <count> <bytes>                           optional
//   SetOutputBuffer <count> <bytes>                          optional
//   InitBoard
// Only one device at a time can hold a board's frame buffer. A device without one cannot capture,
// and opening it leaves the board as it is. A failed open may still return a device, which then
// tells why and must be closed.
QX_EXPORT SdkDevice* qxOpenDevice(int flags, const char* const* initTable, int* errorCode,
                                  SdkLibraryInit* libraryInit);
QX_EXPORT void qxCloseDevice(SdkDevice* device);

QX_EXPORT int okranLibInit();  // for qxOpenDevice to call
QX_EXPORT int qxSelBoard(SdkDevice* device, int boardIndex);
QX_EXPORT int qxInterpretString(SdkDevice* device, const char* line);

// Takes the arguments that `signature` names. Negative on failure.
QX_EXPORT int qxKernelCallFunc(SdkDevice* device, const char* signature, ...);
// 0 on success.
QX_EXPORT int qxKernelGetNodePropS(SdkDevice* device, const char* node, const char* property,
                                   int* value);

}  // extern "C"

}  // namespace qx
