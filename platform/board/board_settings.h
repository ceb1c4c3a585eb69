// All that has been programmed into a board since it was initialised.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "qx/board_sdk.h"

namespace qx::board {

inline constexpr int kVideoInputs = 16;

struct Trigger {
  SdkTriggerMode mode = SdkTriggerMode::kFreeRunning;
  SdkEdge edge = SdkEdge::kRising;
  int periodMs = 0;
};

// Both ends belong to it. A window that is not enabled reads {0, -1}.
struct Window {
  int first = 0;
  int last = -1;

  bool operator==(const Window&) const = default;
};

// For red, green and blue; a selector without a colour sets all three.
struct InputLevels {
  std::array<std::uint16_t, 3> gains = {kSdkUnityGain, kSdkUnityGain, kSdkUnityGain};
  std::array<std::uint16_t, 3> offsets = {};
};

struct PulseSequence {
  int control = 0;
  std::vector<int> intervals;  // without the end mark

  bool operator==(const PulseSequence&) const = default;
};

struct RtcPulse {
  SdkRtcStart start = SdkRtcStart::kOff;
  std::uint32_t width = 0;
  std::uint32_t period = 0;
  int polarity = 0;
  double divider = 1;
  int output = 0;

  bool operator==(const RtcPulse&) const = default;
};

struct BoardSettings {
  std::vector<std::string> initTable;

  // These shape the frames.
  SdkGrabParameters grab = {.startField = kSdkAnyField, .fieldCount = 1, .lineStep = {1, 1}};
  Window captureColumns;
  Window captureLines;  // of one field
  SdkOutputFormat outputFormat = SdkOutputFormat::kGrey8;
  std::uint32_t snapId = 0;
  int cameraCode = 0;
  int videoInput = 1;
  std::array<InputLevels, kVideoInputs> levels;  // input 1 comes first
  Trigger trigger;

  // These are only kept.
  bool scaling = false;
  Window clamp;
  Window fieldGate;
  SdkClockEdge pixelClockEdge = SdkClockEdge::kNone;
  int pixelDepthReduction = 0;
  bool dataValid = false;
  bool lineCounter = false;
  double scanRateMhz = 0;
  int lineFrequencyHz = 0;
  int syncSource = 0;
  std::map<SdkVideoControl, int> videoControls;
  SdkIoMode ioMode{};
  std::uint32_t outputs = 0;                    // a bit each
  std::map<int, PulseSequence> pulseSequences;  // by output
  RtcPulse rtc;
  int baudRate = 0;
  std::array<int, 8> syncTiming = {};
  int syncPixelClockHz = 0;
  std::map<std::string, std::string> nodeProperties;
};

}  // namespace qx::board
