/*
 * Turns a camera description and a setting into the numbers an analog board is programmed with:
 * clock, sync edges, gate and clamp windows, and the snap. The standard and the non-standard
 * reader each choose the line frequency and the output edges, then hand over to ReadWindows. That
 * converts the description's samples to the scan rate in use, lets SelectFields settle the fields,
 * and fills in the snap's offsets and size last, from the area that results.
 */
#include "grabber/boards/analog/analog_data.h"

namespace qx {
namespace {

using namespace analog_entry;

ScanClock ScanClockOf(const CaptureLists& lists) {
  return lists.camera.EntryAt(camera_entry::kScanClock).ReadAs<ScanClock>();
}

// The sum is formed as a double, so two large ints cannot overflow before SaturatedInt converts
// the result back.
int Shifted(int position, int shift) { return SaturatedInt(static_cast<double>(position) + shift); }

}  // namespace

VideoShift VideoShift::OfDelay(double seconds, CComponentRef description) {
  // Kilohertz times seconds times 1000 gives samples: 10000 kHz and -3.4e-7 s make -3.4 before
  // conversion. A negative delay moves the windows towards the start of the line.
  return {.samples = SaturatedInt(description.EntryAt(kScanRate).ReadInt() * seconds * 1000.0)};
}

void AnalogData::ReadStandardVideo(const CaptureLists& lists, VideoShift shift) {
  const auto& timing = CStandardVideoCamera::LineTimingOf(
      lists.description.EntryAt(kVideoStandard).ReadAs<VideoStandard>());
  lineFrequency = ScanClockOf(lists) == ScanClock::kDigital ? kDigitalClock : timing.lineFrequency;
  hdOutput = vdOutput = pixelClockOutput = SignalEdge::kNone;
  ReadWindows(lists, shift, timing.interlacedType);
}

void AnalogData::ReadNonStandardVideo(const CaptureLists& lists, VideoShift shift) {
  const CComponentRef description = lists.description;
  const ScanClock clock = ScanClockOf(lists);
  lineFrequency =
      clock == ScanClock::kDigital ? kDigitalClock : description.EntryAt(kLineFrequency).ReadInt();
  hdOutput = description.EntryAt(kHDOutput).ReadAs<SignalEdge>();
  vdOutput = description.EntryAt(kVDOutput).ReadAs<SignalEdge>();
  // An explicit clock, analogue or digital, leaves this output without an edge, whatever the
  // description says.
  pixelClockOutput = clock == ScanClock::kAuto
                         ? description.EntryAt(kPixelClockOutput).ReadAs<SignalEdge>()
                         : SignalEdge::kNone;
  ReadWindows(lists, shift,
              description.EntryAt(description_entry::kInterlacedType).ReadAs<InterlacedType>());
}

// A description counts samples at its own scan rate, and the setting may choose another.
void AnalogData::ReadWindows(const CaptureLists& lists, VideoShift shift,
                             InterlacedType interlacing) {
  const CComponentRef description = lists.description;
  const int nominalRate = description.EntryAt(kScanRate).ReadInt();
  const auto rateMode = lists.camera.EntryAt(camera_entry::kScanRateMode).ReadAs<ScanRateMode>();
  scanRate_kHz = rateMode == ScanRateMode::kAuto
                     ? nominalRate
                     : lists.camera.EntryAt(camera_entry::kScanRate).ReadInt();
  // With a description at 10000 kHz and a setting at 20000 kHz the ratio is 2, and a start of 100
  // samples becomes 200. The nominal rate is the divisor and must not be 0.
  const double ratio = static_cast<double>(scanRate_kHz) / nominalRate;
  const auto scaled = [ratio](int samples) { return SaturatedInt(samples * ratio); };
  const auto window = [&](EntryIndex start, EntryIndex width) {
    return LineWindow{Shifted(scaled(description.EntryAt(start).ReadInt()), shift.samples),
                      scaled(description.EntryAt(width).ReadInt())};
  };
  fieldGate = window(kFieldGateStart, kFieldGateWidth);
  clamp = window(kClampStart, kClampWidth);

  Rectangle area = ReadFourEntryInts(description.EntryAt(description_entry::kActiveVideoAoi));
  area.x = scaled(area.x);
  area.width = scaled(area.width);
  // This may halve y and height, so it runs before ReadActiveVideoAoi gets the area and before the
  // snap copies it.
  SelectFields(lists, interlacing, area);
  CCamera::ReadActiveVideoAoi(lists.camera, area);
  snap.offsetX = Shifted(area.x, shift.samples);
  snap.offsetY = Shifted(area.y, shift.lines);
  // A width of 767 is cut to 764.
  snap.sourceWidth = area.width & ~3;  // the board stores lines in groups of four pixels
  snap.sourceHeight = area.height;
}

// The values of "InterlacedType" and of the two field properties are those of a snap.
void AnalogData::SelectFields(const CaptureLists& lists, InterlacedType interlacing,
                              Rectangle& area) {
  snap.fieldSelection = static_cast<int>(interlacing);
  snap.snapMode = kSdkAnyField;
  if (interlacing == InterlacedType::kNone) return;

  snap.snapMode = lists.description.EntryAt(kStartField).ReadInt();
  const auto mode = lists.camera.EntryAt(camera_entry::kInterlacedMode).ReadAs<InterlacedMode>();
  // Both fields stay selected: fieldSelection keeps the interlacing from above, and the snap
  // begins with the description's start field.
  if (mode == InterlacedMode::kOn) return;

  snap.fieldSelection = SnapRequest::kSingleField;
  const auto field =
      lists.camera.EntryAt(camera_entry::kAcquisitionField).ReadAs<AcquisitionField>();
  if (field != AcquisitionField::kAuto) snap.snapMode = static_cast<int>(field);
  // A single field has half the lines of the frame: y 20 and height 576 become 10 and 288. An odd
  // value is rounded down.
  area.y /= 2;
  area.height /= 2;
}

}  // namespace qx
