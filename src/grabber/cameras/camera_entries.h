// The fixed positions in a camera description, and in the two lists of a setting that go with it.
#pragma once

#include <algorithm>
#include <initializer_list>

#include "runtime/property/component_ref.h"

namespace qx {

// The classes of a board share one template, so a position means the same in all of them.
namespace description_entry {
enum : EntryIndex {
  kName = 0,
  kVideoOutput = 1,
  kActiveVideoAoi = 5,
  kInterlacedType = 9,
  kBitsPerPixel = 12,
  kPixelsPerCycle = 13,
  kFormat = 15,
  kBayerParity = 16,
  kFrameSync = 17,
  kLineSync = 18,
  kPixelClock = 20,
  kScanMode = 21,
  kCopy = 31,
  kExport = 32,
  kImport = 33,
};
}

// A setting's "Camera".
namespace camera_entry {
enum : EntryIndex {
  kType = 0,
  kAoiMode = 1,
  kAoi = 2,
  kPixelFormat = 3,
  kRequestTimeout = 4,
  kTriggerMode = 7,
  kSoftwareTriggerPeriod = 9,
  kInterlacedMode = 11,
  kAcquisitionField = 12,
  kScanRateMode = 14,
  kScanRate = 15,
};
}

// A setting's "Connector".
namespace connector_entry {
enum : EntryIndex { kVideoChannel, kPinDescription, kCameraOutputUsed };
}

// One numbering for a description's "VideoOutput" and a connector's "CameraOutputUsed".
enum class CameraOutput {
  kUndefined = -1,
  kAuto = 0,
  kComposite = 1,
  kBase = 2,
  kDigital = 3,
  kSVideo = 4,
  kMedium = 5,
  kRGB = 6,
  k2xComposite = 7,
  k3xComposite = 8,
  k4xComposite = 9,
  kFull = 10,
};

enum class AoiMode { kFull, kUser };
enum class InterlacedType { kNone, kInterlaced, kInvertedInterlaced };
enum class InterlacedMode { kOn, kOff };
enum class AcquisitionField { kAuto, kOdd, kEven, kAny };
enum class ScanRateMode { kAuto, kUser };
enum class ScanMode { kArea, kLine };
enum class SignalEdge { kNone, kFalling, kRising };

// Shows these entries of a list, and hides all its others.
inline void ShowOnly(CComponentRef list, std::initializer_list<EntryIndex> shown) {
  for (const CComponentRef entry : list.Entries()) {
    entry.SetHidden(std::ranges::count(shown, entry.Index()) == 0);
  }
}

// Shows these entries of a list, and leaves the others as they are.
inline void Show(CComponentRef list, std::initializer_list<EntryIndex> shown) {
  for (const EntryIndex index : shown) list.Child(index).SetHidden(false);
}

}  // namespace qx
