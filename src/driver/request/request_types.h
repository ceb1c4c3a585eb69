// The states, results and modes of an image request, and the positions in its lists.
#pragma once

#include <cstdint>
#include <limits>

#include "qx/handles.h"
#include "qx/image_processing_result.h"

namespace qx {

enum class TRequestState { kIdle, kWaiting, kCapturing, kReady, kBeingConfigured };

enum class TRequestResult : int {
  kOK = 0,
  kTimeout = 1,
  kError = 2,
  kRequestAborted = 3,
  kFrameIncomplete = 4,
  kDeviceAccessLost = 5,
  kInconsistentBufferContent = 6,
  kFrameCorrupt = 7,
  // The request was never captured.
  kInternalError = std::numeric_limits<int>::min(),
  kNoBufferAvailable = kInternalError + 1,
  kNotEnoughMemory = kInternalError + 2,
  kCameraNotSupported = kInternalError + 5,
  kAcquisitionNotSupported = kInternalError + 7,
};

enum class TImageRequestControlMode { kManual, kLive, kCounting, kTrial, kUpdateBufferLayout };

// The number of the request that only works out buffer layouts, and never captures.
inline constexpr int kLayoutRequestNumber = -1;

namespace request_control_entry {
enum : EntryIndex { kMode, kImageCount, kSetting, kResultQueue, kRequestToUse };
}

namespace request_entry {
enum : EntryIndex { kState, kResult, kBufferParts, kImage, kInfo };
}

// In a request's "Info", and for the switches in a setting's "RequestInfo".
namespace info_entry {
enum : EntryIndex {
  kFrameNr,
  kTimeStamp,
  kSettingUsed,
  kFrameID,
  kExposeStart,
  kExposeTime,
  kGain,
  kVideoChannel,
  kMissingData,
  kImageProcessingResults,
  kFirstOfDevice,  // from here on the device layer adds its own
};
}

}  // namespace qx
