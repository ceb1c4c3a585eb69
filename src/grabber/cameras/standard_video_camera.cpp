/*
 * Derives the timing of an analog camera from two choices, the video standard and the scan
 * standard. The four video standards share two constant tables, one for 625 lines and one for 525,
 * each with a row for ITU-601 and one for square pixels. UpdateProps picks the table and row,
 * writes them into the entries, and from these places clamp and field gate. With the scan standard
 * "User", the scan rate and the picture area stay as entered.
 */
#include "grabber/cameras/standard_video_camera.h"

#include "runtime/error_report.h"
#include "runtime/property/property_builder.h"

namespace qx {
namespace {

using namespace analog_entry;
using description_entry::kActiveVideoAoi;

constexpr DictEntry kVideoStandards[] = {{"CCIR", VideoStandard::kCcir},
                                         {"RS170", VideoStandard::kRs170},
                                         {"PAL B,G,H", VideoStandard::kPal},
                                         {"NTSC M", VideoStandard::kNtsc}};
constexpr DictEntry kScanStandards[] = {{"ITU-601", ScanStandard::kItu601},
                                        {"Square", ScanStandard::kSquare},
                                        {"User", ScanStandard::kUser}};

// Depends on how the line is sampled, unlike LineTiming, which holds for a video standard whatever
// the scan standard.
struct ScanTiming {
  Rectangle field;  // the active video of one field
  int scanRate_kHz;
};

struct Timing {
  CStandardVideoCamera::LineTiming line;
  ScanTiming itu601;
  ScanTiming squarePixels;
};

// The line frequency fixes the frame rate: 15625 lines per second at 625 lines a frame are 25
// frames per second.
constexpr Timing k625Lines = {
    .line = {15625, InterlacedType::kInterlaced, 0.000008},
    .itu601 = {{132, 19, 720, 288}, CStandardVideoCamera::kItu601Rate_kHz},
    .squarePixels = {{155, 19, 768, 288}, 14750}};
constexpr Timing k525Lines = {
    .line = {15732, InterlacedType::kInvertedInterlaced, 0.000008},
    .itu601 = {{122, 14, 720, 240}, CStandardVideoCamera::kItu601Rate_kHz},
    .squarePixels = {{119, 14, 640, 240}, 12270}};

// CCIR and PAL share the 625-line table, as does a value outside the enumeration. The tables are
// constants that last for the whole program, so the reference stays valid.
const Timing& TimingOf(VideoStandard standard) {
  const bool has525 = standard == VideoStandard::kRs170 || standard == VideoStandard::kNtsc;
  return has525 ? k525Lines : k625Lines;
}

// The tables describe one field, the entry a whole frame, so the vertical values are doubled:
// {155, 19, 768, 288} is written as {155, 38, 768, 576}. Horizontal values are the same for both.
void WriteScanTiming(CComponentRef entries, const ScanTiming& scan) {
  const Rectangle& field = scan.field;
  entries.EntryAt(kScanRate).WriteInt(scan.scanRate_kHz);
  WriteFourEntryInts(entries.EntryAt(kActiveVideoAoi),
                     {field.x, 2 * field.y, field.width, 2 * field.height});
}

}  // namespace

const CStandardVideoCamera::LineTiming& CStandardVideoCamera::LineTimingOf(VideoStandard standard) {
  return TimingOf(standard).line;
}

void CStandardVideoCamera::CreateBase(CComponentRef list) {
  CAnalogCamera::CreateBase(list);
  LoggingFailure(Log(), "qx::CStandardVideoCamera::CreateBase", kExceptionColonWording, [&] {
    // A list that already has the property is left as it is, so neither the two standards nor the
    // timing memory are created twice.
    if (list.HasChild("VideoStandard")) return;
    AddProperty(list, IntProperty{.index = kVideoStandard,
                                  .name = "VideoStandard",
                                  .dictionary = kVideoStandards,
                                  .value = VideoStandard::kCcir});
    AddProperty(list, IntProperty{.index = kScanStandard,
                                  .name = "ScanStandard",
                                  .flags = kReadWrite,
                                  .dictionary = kScanStandards,
                                  .value = ScanStandard::kSquare});
    CreateTimingMemory(list);
  });
}

void CStandardVideoCamera::SetVisibleProperties(CComponentRef description) const {
  CCamera::SetVisibleProperties(description);
  Show(description, {kVideoStandard, kScanStandard, kScanRate, kStartField});
}

void CStandardVideoCamera::UpdateProps(CComponentRef description) const {
  const CComponentRef entries = description.Contents();
  const Timing& timing = TimingOf(entries.EntryAt(kVideoStandard).ReadAs<VideoStandard>());
  const auto scan = entries.EntryAt(kScanStandard).ReadAs<ScanStandard>();
  const bool prescribed = scan != ScanStandard::kUser;
  if (prescribed) {
    WriteScanTiming(entries, scan == ScanStandard::kItu601 ? timing.itu601 : timing.squarePixels);
  }
  // The user can edit these two in "User" alone; otherwise the next update would overwrite the
  // input.
  entries.EntryAt(kActiveVideoAoi).SetHidden(prescribed);
  entries.EntryAt(kScanRate).SetHidden(prescribed);

  entries.EntryAt(description_entry::kInterlacedType)
      .WriteInt(static_cast<int>(timing.line.interlacedType));
  // The pixel clock is read from the entries, so this must follow the writing of the scan rate.
  // For square pixels at 14750 kHz, 8 microseconds come to 118 pixels; for ITU-601 at 13500 kHz,
  // to 108.
  PlaceClamp(entries, SaturatedInt(PixelClock_Hz(entries) * timing.line.clampStart));
  PlaceFieldGate(entries, timing.line.lineFrequency);
  UpdateTiming(description);
}

}  // namespace qx
