// What both kinds of analog board are programmed with for one request, and how that follows from a
// camera description and a setting.
#pragma once

#include "grabber/cameras/standard_video_camera.h"
#include "grabber/funcobj/grabber_data.h"

namespace qx {

// What the analog boards add to a setting's "Camera".
namespace camera_entry {
enum : EntryIndex { kGain = 5, kOffset = 6, kScanClock = 13 };
}

enum class ScanClock { kAuto, kAnalogue, kDigital };

// A stretch of the line, in sampling clocks.
struct LineWindow {
  bool operator==(const LineWindow&) const = default;

  int start = 0;
  int width = 0;
};

// How far the video is displaced on its way to the digitiser.
struct VideoShift {
  // For a signal that is late by so many seconds, at the description's own scan rate.
  static VideoShift OfDelay(double seconds, CComponentRef description);

  int samples = 0;
  int lines = 0;
};

struct AnalogData : CGrabberData {
  static constexpr int kDigitalClock = 0;  // as the line frequency: the clock is not locked to it

  // Each fills in the snap and all fields below.
  void ReadStandardVideo(const CaptureLists& lists, VideoShift shift);
  void ReadNonStandardVideo(const CaptureLists& lists, VideoShift shift);

  int scanRate_kHz = 0;
  int lineFrequency = kDigitalClock;
  LineWindow fieldGate;
  LineWindow clamp;
  // The edges that the camera expects of the board's outputs.
  SignalEdge hdOutput = SignalEdge::kNone;
  SignalEdge vdOutput = SignalEdge::kNone;
  SignalEdge pixelClockOutput = SignalEdge::kNone;

 private:
  void ReadWindows(const CaptureLists& lists, VideoShift shift, InterlacedType interlacing);
  void SelectFields(const CaptureLists& lists, InterlacedType interlacing, Rectangle& area);
};

}  // namespace qx
