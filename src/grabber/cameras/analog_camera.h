// What the descriptions of all analog cameras have: a video output, the timing of a line, and the
// windows in it where the board clamps the black level and looks for the field.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "grabber/cameras/camera.h"

namespace qx {

// Their positions in a description, beside those of description_entry.
namespace analog_entry {
enum : EntryIndex {
  kVideoStandard = 2,
  kScanStandard = 3,
  kScanRate = 4,
  kLineFrequency = 8,
  kStartField = 10,
  kCurTotalPixels = 11,
  kVDOutput = 17,
  kHDOutput = 18,
  kSyncOutput = 19,
  kPixelClockOutput = 20,
  kFieldGateMode = 22,
  kFieldGateStart = 23,
  kFieldGateWidth = 24,
  kClampMode = 25,
  kClampStart = 26,
  kClampStartTime = 27,
  kClampWidth = 28,  // in samples, although its name says microseconds
  kAoiWidth = 34,
  kAoiOffset = 35,
  kWidthPart = 36,
  kOffsetPart = 37,
};
}

// Truncates toward zero. A scan rate has no sensible upper limit, so whatever is derived from one
// may not fit.
inline int SaturatedInt(double value) {
  using Limits = std::numeric_limits<int>;
  if (std::isnan(value)) return 0;
  return static_cast<int>(std::clamp<double>(value, Limits::min(), Limits::max()));
}

// Of the functions below, each `entries` is the contents handle of a description.
class CAnalogCamera : public CCamera {
 public:
  void CreateBase(CComponentRef templateList) override;

  static double PixelClock_Hz(CComponentRef entries);

 protected:
  enum class WindowMode { kAuto, kUser };

  using CCamera::CCamera;

  // The hidden entries in which UpdateTiming remembers the area as a share of the line.
  static void CreateTimingMemory(CComponentRef templateList);
  // Keeps the active video area in its place in the line when the line's length changes.
  static void UpdateTiming(CComponentRef description);

  static void PlaceClamp(CComponentRef entries, int start);
  // In the middle third of the line.
  static void PlaceFieldGate(CComponentRef entries, double lineFrequency);

 private:
  static void CreateProperties(CComponentRef templateList);
};

}  // namespace qx
