// The codes that the hardware SDK takes and returns.
#pragma once

#include <cstdint>

namespace qx {

enum class BoardType : std::uint16_t {
  kOkranDigital = 211,
  kOkranGrey = 212,
  kOkranRgb = 214,
  kOkranCameraLink = 215,  // connectors J1 and J3
  kPelorGrey = 218,
  kPelorRgb = 222,
  kPelorCameraLink = 223,  // J1 only
};

// Codes of the open call and of a device's error word, and what a wait ends with.
enum SdkResult : int {
  kSdkOk = 0,
  kSdkNoSuchBoard = 1,
  kSdkBadConfiguration = 2,
  kSdkOutOfMemory = 3,
  kSdkBadArgument = 4,
  kSdkEepromFailed = 5,
  kSdkSnapQueueFull = 6,
  kSdkBoardInUse = 9,
  kSdkTimeout = 55,
  kSdkNoCamera = 100,
  kSdkOutsideWindow = 0xE6,
  kSdkSnapAborted = 231,
  kSdkFilterParameter = 232,
  kSdkImageIncomplete = 16497,
  kSdkWaitAborted = -4055,
};

enum SdkErrorBits : std::uint16_t {
  kSdkErrorCodeMask = 0x0FFF,
  kSdkErrorIsWarning = 0x4000,
  kSdkErrorIsFatal = 0x8000,
};

// How a snap stores its pixels. Lines follow each other without padding.
enum class SdkOutputFormat {
  kGrey8 = 0,  // a deeper camera's top 8 bits
  kUyvy = 13,
  kYuv422Planar = 14,
  kBgr = 16,
  kBgrx = 17,
  kGrey16 = 18,            // little-endian words at the camera's depth, the value in the low bits
  kFourGreyChannels = 19,  // the images of neighbouring inputs, side by side
  kThreeGreyChannels = 20,
  kTwoGreyChannels = 21,
};

enum class SdkAxis { kHorizontal = 0, kVertical = 1 };
enum class SdkWindowKind { kClamp = 1, kFieldGate = 8, kCapture = 0x20 };
inline constexpr int kSdkWindowLimit = 0xFFF;  // the last position of a window that spans an axis

enum class SdkSnapKind { kQueued = 2 };
enum class SdkAbortMode { kAll = 0, kOldest = 2 };

enum SdkStartField : std::uint16_t { kSdkOddField = 1, kSdkEvenField = 2, kSdkAnyField = 3 };

enum class SdkTriggerMode {
  kFreeRunning = 0,
  kFrame = 1,      // one snap per period, chosen edge or software pulse
  kStartStop = 2,  // the chosen edge starts a snap and the other one ends it
};
enum class SdkEdge { kFalling = 0, kRising = 1 };
enum class SdkClockEdge { kNone = 0, kRising = 1, kFalling = 2 };

// SetCameraTaps takes one tap code or video format, combined with at most one set of sync edges.
enum SdkCameraCode : int {
  // Digital and CameraLink boards: pixels per clock, and bits per pixel.
  kSdkTaps1x8 = 14,
  kSdkTaps1x10 = 15,
  kSdkTaps1x12 = 16,
  kSdkTaps1x16 = 17,
  kSdkTaps1x24 = 18,
  kSdkTaps2x8 = 23,
  kSdkTaps2x10 = 24,
  kSdkTaps2x12 = 25,
  kSdkTaps2x14 = 26,
  kSdkTaps2x16 = 27,
  kSdkTaps1x14 = 28,
  kSdkTaps1x30 = 29,
  kSdkTaps4x8 = 30,
  kSdkTaps3x8 = 31,

  // Analog boards.
  kSdkVideoCcir = 1,
  kSdkVideoRs170 = 2,
  kSdkVideoPal = 3,
  kSdkVideoNtsc = 4,
  kSdkVideoYcPal = 6,
  kSdkVideoRgb = 10,
  kSdkVideoYcNtsc = 21,

  kSdkCameraFormatMask = 0xFF,

  // The active edges of the digital board's sync inputs.
  kSdkFrameRisingLineRising = 0x100,
  kSdkFrameFallingLineRising = 0x200,
  kSdkFrameRisingLineFalling = 0x400,
  kSdkFrameFallingLineFalling = 0x800,

  // The edges of the analog boards' sync outputs.
  kSdkVdFallingHdFalling = 0x100,
  kSdkVdRisingHdFalling = 0x200,
  kSdkVdFallingHdRising = 0x400,
  kSdkVdRisingHdRising = 0x800,
  kSdkVdRising = 0x1000,
  kSdkVdFalling = 0x1400,
  kSdkHdRising = 0x2000,
  kSdkHdFalling = 0x2200,
};

// A gain or offset selector is a video input, counted from 1, combined with these.
enum SdkSelectorBits : std::uint16_t {
  kSdkSelectInputMask = 0xFF,
  kSdkSelectRed = 0x100,
  kSdkSelectGreen = 0x200,
  kSdkSelectBlue = 0x400,
  kSdkSelectMillivolts = 0x8000,  // offsets only
};
inline constexpr std::uint16_t kSdkUnityGain = 2048;

enum class SdkVideoControl { kHue = 0x11, kLuminance = 0x12, kSaturation = 0x14, kContrast = 0x15 };

enum class SdkIoMode : std::uint32_t { kGeneralPurpose = 0x40000002 };

// Output numbers with a meaning of their own. The others count the board's outputs from 0.
enum SdkOutput : int {
  kSdkNoOutput = -1,  // SetPulseSequence: switches the generator off
  kSdkTriggerOutput = 8,
  kSdkSoftwareTrigger = 15,  // SetOutput: level 1 fires the trigger
};

// The control word of SetPulseSequence. Without a start bit, the trigger starts the sequence.
enum SdkPulseBits : int {
  kSdkPulseStartsHigh = 0x01,
  kSdkPulseOnFrameAfterTrigger = 0x02,
  kSdkPulseDelaysImage = 0x04,
  kSdkPulseOnFrame = 0x20,
  kSdkPulseEnable = 0x40,
};
inline constexpr int kSdkPulseUnitUs = 10;
inline constexpr int kSdkMaxPulseIntervals = 16;
inline constexpr int kSdkPulseListEnd = -1;

// What starts the CameraLink boards' real-time pulse generator.
enum class SdkRtcStart {
  kOff = 0,
  kPeriodic = 1,
  kSyncRising = 2,
  kSyncFalling = 3,
  kSyncPassThrough = 4,
  kSyncPassThroughInverted = 5,
  kFrameValidPassThrough = 6,
  kFrameValidPassThroughInverted = 7,
  kFrameValidRising = 9,
};
inline constexpr int kSdkRtcTriggerOutput = 9;  // 1 to 4 are the CC lines

enum SdkEventBits : int { kSdkEventFrameStart = 4 };

// The two halves of the board's microsecond clock.
enum class SdkRegister { kClockLow = 0x24, kClockHigh = 0x25 };

// The bits of the node property "ViSnapStatusFlags".
enum SdkSnapStatusBits : int {
  kSdkStatusRequest = 0x01,
  kSdkStatusVSync = 0x02,
  kSdkStatusHSyncChecked = 0x04,
  kSdkStatusHSync = 0x08,
  kSdkStatusField0 = 0x10,
  kSdkStatusField1 = 0x20,
  kSdkStatusStarted = 0x40,
  kSdkStatusReady = 0x80,
};

// Kernel functions. Behind the '@' stands a letter for the result and one for each argument:
// 'i' is an int, 's' a C string.
inline constexpr char kSdkKernelSetProperty[] = "SetPropS@isss";        // node, property, value
inline constexpr char kSdkKernelCallNode[] = "CallFuncS@issiiiiiii";    // node, function, 7 values
inline constexpr char kSdkKernelSetTiming[] = "voSetTiming@iiiiiiiii";  // of the sync outputs
inline constexpr char kSdkKernelSetPixelClock[] = "voSetPixelClock@iiii";

// The capture node, its functions and its properties.
inline constexpr char kSdkGrabNode[] = "NGrab";
inline constexpr char kSdkNodeUpdate[] = "Update";
inline constexpr char kSdkNodeSetSerialSettings[] = "GclSetSerialSettings";
inline constexpr char kSdkNodeLineCount[] = "ViLineCnt";  // of the snap last waited for
inline constexpr char kSdkNodeSnapStatus[] = "ViSnapStatusFlags";
inline constexpr char kSdkNodeTriggerCount[] = "ViTriggerIRCnt";
inline constexpr char kSdkNodeLineMode[] = "GbLineMode";
inline constexpr char kSdkNodeGreyGpoEnable[] = "GgHirGPOEnable";
inline constexpr char kSdkNodeGreySyncOutMode[] = "GgSyncOutMode";
inline constexpr char kSdkNodeRgbSyncOutMode[] = "GrSyncOutMode";

}  // namespace qx
