/*
 * Manages the settings of an analog camera whose timing the user enters by hand. CreateBase
 * extends the base class's list with the interlaced picture area and the sync choices, and
 * SetVisibleProperties shows the entries open to editing. UpdateProps then reads the edited
 * values, hides what an automatic mode supplies, and places clamp and field gate before the timing
 * is updated.
 */
#include "grabber/cameras/non_standard_video_camera.h"

#include <cstdint>

#include "runtime/error_report.h"
#include "runtime/property/property_builder.h"

namespace qx {
namespace {

using namespace analog_entry;
using description_entry::kActiveVideoAoi;
using description_entry::kInterlacedType;

constexpr DictEntry kSyncSources[] = {{"Auto", SyncSource::kAuto},
                                      {"R", SyncSource::kRed},
                                      {"G", SyncSource::kGreen},
                                      {"B", SyncSource::kBlue},
                                      {"Extern", SyncSource::kExternal}};
constexpr DictEntry kEdges[] = {{"No", SignalEdge::kNone},
                                {"FallingEdge", SignalEdge::kFalling},
                                {"RisingEdge", SignalEdge::kRising}};

// The first choice becomes the initial value, so the table must not be empty and its order
// matters: "Auto" for the sync source, "No" for the edges.
void AddChoice(CComponentRef list, EntryIndex index, std::string_view name, Dictionary choices) {
  AddProperty(
      list,
      IntProperty{
          .index = index, .name = name, .dictionary = choices, .value = choices.front().value});
}

// On the back porch, shortly before the active video begins.
int AutomaticClampStart(CComponentRef entries) {
  // Computed in 64 bits so that the product cannot overflow an int. A video start of 155 gives 155
  // * 80 / 100 = 124 pixels.
  const std::int64_t videoStart = ReadFourEntryInts(entries.EntryAt(kActiveVideoAoi)).x;
  return static_cast<int>(videoStart * 80 / 100);
}

// Turns the user's time, in microseconds, into pixels: 8 microseconds at 14750000 Hz come to 118.
int UserClampStart(CComponentRef entries) {
  return SaturatedInt(entries.EntryAt(kClampStartTime).ReadDouble() *
                      CAnalogCamera::PixelClock_Hz(entries) / 1000000.0);
}

}  // namespace

void CGreyNonStandardCamera::CreateBase(CComponentRef list) {
  CAnalogCamera::CreateBase(list);
  LoggingFailure(Log(), "qx::CGreyNonStandardCamera::CreateBase", kExceptionColonWording, [&] {
    list.Child(kInterlacedType).WriteInt(static_cast<int>(InterlacedType::kInterlaced));
    // Covers both fields of a frame, and equals what the standard camera derives for 625 lines
    // with square pixels: 2 * 19 = 38 and 2 * 288 = 576.
    WriteFourEntryInts(list.Child(kActiveVideoAoi), {155, 38, 768, 576});
    AddChoice(list, kSyncOutput, "SyncOutput", kSyncSources);
    AddChoice(list, kVDOutput, "VDOutput", kEdges);
    AddChoice(list, kHDOutput, "HDOutput", kEdges);
    AddChoice(list, kPixelClockOutput, "PixelClockOutput", kEdges);
  });
}

// The clamp's start time and the gate's start and width are not listed here, because UpdateProps
// shows or hides them by mode.
void CGreyNonStandardCamera::SetVisibleProperties(CComponentRef description) const {
  CCamera::SetVisibleProperties(description);
  Show(description,
       {kFieldGateMode, kClampMode, kScanRate, kLineFrequency, kInterlacedType, kStartField,
        kActiveVideoAoi, kSyncOutput, kVDOutput, kHDOutput, kPixelClockOutput});
}

void CGreyNonStandardCamera::UpdateProps(CComponentRef description) const {
  const CComponentRef entries = description.Contents();
  const bool autoGate = entries.EntryAt(kFieldGateMode).ReadAs<WindowMode>() == WindowMode::kAuto;
  const bool autoClamp = entries.EntryAt(kClampMode).ReadAs<WindowMode>() == WindowMode::kAuto;
  entries.EntryAt(kFieldGateStart).SetHidden(autoGate);
  entries.EntryAt(kFieldGateWidth).SetHidden(autoGate);
  entries.EntryAt(kClampStartTime).SetHidden(autoClamp);

  // Needed in both modes, since the user's time must also be converted to pixels. The gate below
  // is placed in automatic mode alone, and otherwise keeps what the user entered.
  PlaceClamp(entries, autoClamp ? AutomaticClampStart(entries) : UserClampStart(entries));
  if (autoGate) PlaceFieldGate(entries, entries.EntryAt(kLineFrequency).ReadInt());
  // Without interlacing there is no first field to choose.
  entries.EntryAt(kStartField)
      .SetHidden(entries.EntryAt(kInterlacedType).ReadAs<InterlacedType>() ==
                 InterlacedType::kNone);
  UpdateTiming(description);
}

}  // namespace qx
