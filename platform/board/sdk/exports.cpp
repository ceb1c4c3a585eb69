// The hardware SDK's exports, served by the simulated rack.

#include <algorithm>
#include <cstdarg>
#include <limits>
#include <memory>
#include <string_view>

#include "board/board_error.h"
#include "board/rack.h"
#include "board/sdk/device.h"
#include "board/sdk/kernel.h"
#include "qx/board_sdk.h"

namespace qx {
namespace {

using namespace board;

constexpr int kBridge = 1;

// The cast is unchecked. It relies on the device coming from qxOpenDevice, which creates nothing
// but Device objects, and on its not being null.
Device& Own(SdkDevice* device) { return static_cast<Device&>(*device); }

// The field is zeroed already.
template <std::size_t kSize>
void CopyText(char (&field)[kSize], std::string_view text) {
  // copy adds no terminator, so the last byte is left as the closing zero and a longer text is
  // cut.
  text.copy(field, kSize - 1);
}

// As many boards as fit into the 32 bits that report it.
std::uint32_t TotalCaptureMemory() {
  // Never 0, as the smallest accepted size is 8 MB, so the division below is sound. At 432 MB nine
  // boards fit into 32 bits, and a rack of ten is reported as nine.
  const std::uint32_t perBoard = CaptureMemoryPerBoard();
  return perBoard * std::min<std::uint32_t>(BoardCount(),
                                            std::numeric_limits<std::uint32_t>::max() / perBoard);
}

std::unique_ptr<Device> Open(const char* const* lines, int& code) {
  const InitTable table = InitTable::Parse(lines);
  const std::shared_ptr<Board> board = FindBoard(table.boardIndex);
  if (!board) throw BoardError(kSdkNoSuchBoard, "no board " + std::to_string(table.boardIndex));
  board->calls.Notice("qxOpenDevice", table.lines);

  // With no fault waiting, the substitute lets the opening go ahead. A fault can withhold the
  // device and leave just the code, or return a device that carries an error.
  const OpenFault fault = board->TakeOpenFault().value_or(OpenFault{.returnsDevice = true});
  code = fault.code;
  if (!fault.returnsDevice) return nullptr;
  auto device = std::make_unique<Device>(board);
  device->SetError(fault.errorWord, fault.errorText);
  // With a size of 0 the device can be configured but has no window, so Snap refuses its frames. A
  // fatal error skips the claim as well.
  if (table.frameBufferSize > 0 && !(fault.errorWord & kSdkErrorIsFatal)) device->Claim(table);
  return device;
}

// Only a device can carry a text, so a failure gets one, on a board outside the rack.
std::unique_ptr<Device> OpenOrExplain(const char* const* lines, int& code) {
  try {
    return Open(lines, code);
  } catch (const BoardError& error) {
    // Replaces what Open may already have stored, for instance when Claim throws after the fault's
    // code was copied.
    code = error.Code();
    auto device = std::make_unique<Device>(std::make_shared<Board>(BoardSpec{}));
    device->SetError(code | kSdkErrorIsFatal, error.what());
    return device;
  }
}

}  // namespace

int qxGetBoardInfo(int boardIndex, SdkBoardInfo* info) {
  const std::shared_ptr<Board> board = FindBoard(boardIndex);
  if (!board) return 0;
  // The total for the whole rack, split into 16-bit halves: two boards of 64 MB make 0x08000000,
  // so the high half is 0x0800 and the low half 0.
  const std::uint32_t memory = TotalCaptureMemory();
  *info = {.recordVersion = 1,
           .type = board->spec.type,
           .boardMemoryMb = 32,
           .captureMemoryHigh = static_cast<std::uint16_t>(memory >> 16),
           .captureMemoryLow = static_cast<std::uint16_t>(memory),
           .processorClockMhz = 180};
  CopyText(info->serial, board->spec.serial);
  CopyText(info->deviceVersion, "1.00");
  CopyText(info->product, board->model.product);
  // Board 2 gives 0x102. The bridge bit keeps the result from being 0 for board 0, since 0 means
  // that there is no such board.
  return kBridge << 8 | boardIndex;
}

int qxGetUserE2PromData(int boardIndex, int length, void* buffer) {
  const std::shared_ptr<Board> board = FindBoard(boardIndex);
  if (!board || length < 0) return -kSdkBadArgument;
  if (const auto failure = board->calls.Notice(__func__, length)) return failure->code;
  try {
    // Returns the number of bytes copied, which is below length when the contents are shorter. No
    // terminator is added.
    return static_cast<int>(board->eeprom.Read().copy(static_cast<char*>(buffer), length));
  } catch (const BoardError& error) {
    return -error.Code();
  }
}

SdkDevice* qxOpenDevice(int /*flags*/, const char* const* initTable, int* errorCode,
                        SdkLibraryInit* libraryInit) {
  *errorCode = libraryInit ? libraryInit() : kSdkOk;
  if (*errorCode != kSdkOk) return nullptr;
  try {
    // The caller owns the device from here on and gives it back through qxCloseDevice.
    return OpenOrExplain(initTable, *errorCode).release();
  } catch (const std::bad_alloc&) {
    *errorCode = kSdkOutOfMemory;
    return nullptr;
  }
}

void qxCloseDevice(SdkDevice* device) {
  // Takes ownership, so the device is destroyed on return, after the board has been notified
  // through it. Null is accepted and does nothing.
  const std::unique_ptr<Device> closed(static_cast<Device*>(device));
  if (closed) closed->GetBoard().calls.Notice(__func__);
}

int okranLibInit() { return kSdkOk; }

// A device stays on the board that it was opened on.
int qxSelBoard(SdkDevice* device, int boardIndex) {
  // Compares identity, not index. A device that merely explains a failed opening sits on a board
  // outside the rack, so no index matches it.
  return FindBoard(boardIndex).get() == &Own(device).GetBoard() ? kSdkOk : kSdkNoSuchBoard;
}

// The commands only have an effect in an init table; here they are merely checked.
int qxInterpretString(SdkDevice* device, const char* line) {
  try {
    InitTable().Interpret(line);
    return kSdkOk;
  } catch (const BoardError& error) {
    Own(device).SetError(error.Code(), error.what());
    return error.Code();
  }
}

int qxKernelCallFunc(SdkDevice* device, const char* signature, ...) {
  va_list arguments;
  va_start(arguments, signature);
  const int result = CallKernel(Own(device).GetBoard(), signature, arguments);
  va_end(arguments);
  return result;
}

int qxKernelGetNodePropS(SdkDevice* device, const char* node, const char* property, int* value) {
  return ReadNodeProperty(Own(device).GetBoard(), node, property, *value);
}

}  // namespace qx
