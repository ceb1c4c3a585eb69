// A board of the simulated rack, opened and driven through the SDK's exports.
#pragma once

#include <gmock/gmock.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/control.h"
#include "qx/board_sdk.h"

namespace qx::board {

using Bytes = std::vector<std::uint8_t>;
using DevicePointer = std::unique_ptr<SdkDevice, decltype(&qxCloseDevice)>;

// Positions in the standard rack.
enum Slot { kCameraLink = 0, kDigital = 2, kAnalogGrey = 3, kAnalogRgb = 5 };

inline constexpr std::uint32_t kWindowLength = 1 << 20;

struct OpenResult {
  int code = -1;
  DevicePointer device{nullptr, qxCloseDevice};
};

inline OpenResult Open(const std::vector<std::string>& table) {
  std::vector<const char*> lines;
  for (const std::string& line : table) lines.push_back(line.c_str());
  lines.push_back(nullptr);
  OpenResult result;
  result.device.reset(qxOpenDevice(0, lines.data(), &result.code, okranLibInit));
  return result;
}

inline OpenResult OpenForCapture(int slot) {
  return Open({"[OKRAN]", "SelBoard " + std::to_string(slot),
               "AllocFrameBuffer " + std::to_string(kWindowLength), "InitBoard"});
}

struct Area {
  int x = 0;
  int y = 0;  // in lines of one field, like the height
  std::uint16_t width = 4;
  std::uint16_t height = 4;
  std::uint16_t fields = 1;
};

struct OpenBoard {
  explicit OpenBoard(int slot = kDigital) : control(slot), device(OpenForCapture(slot).device) {}

  void Queue(std::uint32_t id, Area area = {}, std::uint32_t offset = 0) {
    device->SetWindow(SdkAxis::kHorizontal, area.x, area.x + area.width - 1, 1,
                      SdkWindowKind::kCapture, true);
    device->SetWindow(SdkAxis::kVertical, area.y, area.y + area.height - 1, 1,
                      SdkWindowKind::kCapture, true);
    device->ApplyWindow();
    const SdkGrabParameters parameters{.fieldCount = area.fields,
                                       .bufferOffset = {offset, offset},
                                       .width = {area.width, area.width},
                                       .lines = {area.height, area.height}};
    device->SetGrabParameters(&parameters);
    device->SetSnapId(id);
    device->Snap(SdkSnapKind::kQueued);
  }

  int Wait(int timeoutMs = BoardControl::kPatienceMs) {
    return device->WaitForSnap(timeoutMs, &info, sizeof info);
  }

  // The id of the next result, or the negated wait code.
  std::int64_t NextId(int timeoutMs = BoardControl::kPatienceMs) {
    const int result = Wait(timeoutMs);
    return result == kSdkOk ? std::int64_t{info.snapId} : -std::abs(result);
  }

  Bytes Memory(std::size_t offset, std::size_t size) const {
    const auto* first = reinterpret_cast<const std::uint8_t*>(device->windowBase) + offset;
    return {first, first + size};
  }

  Bytes Capture(Area area) {
    Queue(0, area);
    EXPECT_EQ(Wait(), kSdkOk);
    return Memory(0, info.byteCount);
  }

  int Node(const char* property) {
    int value = -1;
    EXPECT_EQ(qxKernelGetNodePropS(device.get(), kSdkGrabNode, property, &value), 0);
    return value;
  }

  FreshRack rack;
  BoardControl control;
  DevicePointer device;
  SdkSnapInfo info{};
};

// Every sample tells where it lies: 0x00 to 0xFF, the line in the high digit.
inline Picture Coordinates() {
  return PaintPicture(16, 16, 8, [](int x, int y) { return 16 * y + x; });
}

inline Picture Plain(int value, int depth = 8) {
  return PaintPicture(1, 1, depth, [=](int, int) { return value; });
}

}  // namespace qx::board
