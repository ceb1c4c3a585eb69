/*
 * Builds the entries that analog camera descriptions share and keeps the horizontal timing
 * consistent. CreateBase extends the common template, and CreateTimingMemory then adds hidden
 * entries, for which the scan rate and line frequency must already exist. UpdateTiming derives the
 * line length from those two rates and uses the hidden entries to tell a changed area from a
 * changed line. The clamp and field gate windows are computed from the same pixel clock.
 */
#include "grabber/cameras/analog_camera.h"

#include <cstdint>

#include "driver/driver_lists.h"
#include "runtime/error_report.h"
#include "runtime/property/property_builder.h"
#include "runtime/property/scopes.h"

namespace qx {
namespace {

using namespace analog_entry;

constexpr int kUnlimited = std::numeric_limits<int>::max();
constexpr double kClampDuration_s = 0.0000005;

constexpr DictEntry kOutputs[] = {{"Composite", CameraOutput::kComposite},
                                  {"SVideo", CameraOutput::kSVideo},
                                  {"RGB", CameraOutput::kRGB}};
constexpr DictEntry kStartFields[] = {{"Odd", AcquisitionField::kOdd},
                                      {"Even", AcquisitionField::kEven},
                                      {"Any", AcquisitionField::kAny}};

// 14750 kHz at 15625 Hz gives 14750000 / 15625 = 944 samples. The product is formed in 64 bits
// because a large scan rate times 1000 does not fit an int. The minimum of 1 on LineFrequency_Hz
// keeps the divisor from being zero.
std::int64_t SamplesPerLine(CComponentRef entries) {
  return std::int64_t{entries.EntryAt(kScanRate).ReadInt()} * 1000 /
         entries.EntryAt(kLineFrequency).ReadInt();
}

}  // namespace

void CAnalogCamera::CreateBase(CComponentRef templateList) {
  // This has to run first: it creates the video output entry that is extended below.
  CCamera::CreateBase(templateList);
  LoggingFailure(Log(), "qx::CAnalogCamera::CreateBase", kExceptionColonWording, [&] {
    const CComponentRef output = templateList.Child(description_entry::kVideoOutput);
    AddDictionary(output, kOutputs);
    output.WriteInt(static_cast<int>(CameraOutput::kComposite));
    // The classes of a board share one template, so a second analog class finds these properties
    // there and must not add them again.
    if (!templateList.HasChild("FieldGateMode")) CreateProperties(templateList);
  });
}

void CAnalogCamera::CreateProperties(CComponentRef list) {
  static constexpr DictEntry kModes[] = {{"Auto", WindowMode::kAuto}, {"User", WindowMode::kUser}};
  const auto addMode = [&](EntryIndex index, std::string_view name) {
    AddProperty(
        list, IntProperty{
                  .index = index, .name = name, .dictionary = kModes, .value = WindowMode::kAuto});
  };
  const auto addAtLeast = [&](int min, EntryIndex index, std::string_view name, int value) {
    AddProperty(
        list,
        IntProperty{.index = index, .name = name, .min = min, .max = kUnlimited, .value = value});
  };
  addMode(kFieldGateMode, "FieldGateMode");
  AddProperty(list, IntProperty{.index = kFieldGateStart, .name = "FieldGateStart", .value = 300});
  addAtLeast(1, kFieldGateWidth, "FieldGateWidth", 400);
  addMode(kClampMode, "ClampMode");
  AddProperty(list, IntProperty{.index = kClampStart, .name = "ClampStart", .value = 100});
  AddProperty(
      list, DoubleProperty{
                .index = kClampStartTime, .name = "ClampStart_us", .format = "%.3f", .value = 8.0});
  addAtLeast(0, kClampWidth, "ClampWidth_us", 5);
  addAtLeast(1000, kScanRate, "ScanRate_kHz", 14750);
  addAtLeast(1, kLineFrequency, "LineFrequency_Hz", 15625);
  AddProperty(list, IntProperty{.index = kStartField,
                                .name = "StartField",
                                .dictionary = kStartFields,
                                .value = AcquisitionField::kAny});
}

void CAnalogCamera::CreateTimingMemory(CComponentRef list) {
  const auto add = [&]<typename T>(EntryIndex index, std::string_view name, T value) {
    AddProperty(list,
                NumberProperty<T>{
                    .index = index, .name = name, .flags = kReadWrite | kHidden, .value = value});
  };
  // Starting from the current line length, an UpdateTiming with unchanged rates does not rescale
  // the area.
  add(kCurTotalPixels, "CurTotalPixels", static_cast<int>(SamplesPerLine(list.Contents())));
  // No real area, so the first UpdateTiming takes note of the one it finds.
  add(kAoiWidth, "AOIWidth", 10);
  add(kAoiOffset, "AOIOffset", 10);
  add(kWidthPart, "WidthPart", 10.0);
  add(kOffsetPart, "OffsetPart", 10.0);
}

double CAnalogCamera::PixelClock_Hz(CComponentRef entries) {
  return entries.EntryAt(kScanRate).ReadInt() * 1000.0;
}

void CAnalogCamera::PlaceClamp(CComponentRef entries, int start) {
  entries.EntryAt(kClampStart).WriteInt(start);
  // At 14750 kHz half a microsecond is 7.375 samples, which is stored as 7.
  entries.EntryAt(kClampWidth).WriteInt(SaturatedInt(PixelClock_Hz(entries) * kClampDuration_s));
}

void CAnalogCamera::PlaceFieldGate(CComponentRef entries, double lineFrequency) {
  // With 14750000 Hz and 15625 Hz a third of the line is 314.67 samples, so the gate starts at 314
  // and is 314 wide.
  const int third = SaturatedInt(PixelClock_Hz(entries) / (lineFrequency * 3.0));
  entries.EntryAt(kFieldGateStart).WriteInt(third);
  entries.EntryAt(kFieldGateWidth).WriteInt(std::max(third, 1));  // it refuses an empty gate
}

void CAnalogCamera::UpdateTiming(CComponentRef description) {
  const CComponentRef entries = description.Contents();
  const std::int64_t samples = SamplesPerLine(entries);
  // A length of 0 would be a divisor below, and one above the int range could not be stored.
  // Nothing is changed until the rates give a usable length again.
  if (samples < 1 || samples > kUnlimited) return;
  const int total = static_cast<int>(samples);

  const CComponentRef aoi = entries.EntryAt(description_entry::kActiveVideoAoi);
  const CComponentRef knownX = entries.EntryAt(kAoiOffset);
  const CComponentRef knownWidth = entries.EntryAt(kAoiWidth);
  const CComponentRef xShare = entries.EntryAt(kOffsetPart);
  const CComponentRef widthShare = entries.EntryAt(kWidthPart);
  const CComponentRef knownTotal = entries.EntryAt(kCurTotalPixels);

  const Rectangle area = ReadFourEntryInts(aoi);
  // The area differs from the one noted last, so it was set from elsewhere and its shares are
  // taken anew. This comes before the rescaling, which would otherwise apply the shares of the
  // previous area.
  if (area.width != knownWidth.ReadInt() || area.x != knownX.ReadInt()) {
    const CAttributeScope together(description);
    widthShare.WriteDouble(static_cast<double>(area.width) / total);
    xShare.WriteDouble(static_cast<double>(area.x) / total);
    knownWidth.WriteInt(area.width);
    knownX.WriteInt(area.x);
  }
  // An area 720 wide in a line of 944 has a share of about 0.7627. If the line grows to 1000
  // samples, the width becomes 762.
  if (knownTotal.ReadInt() != total) {
    const CAttributeScope together(description);
    const int x = SaturatedInt(total * xShare.ReadDouble());
    const int width = SaturatedInt(total * widthShare.ReadDouble());
    aoi.Child(aoi_entry::kX).WriteInt(x);
    aoi.Child(aoi_entry::kW).WriteInt(width);
    // Noting the rescaled area keeps the next call from taking it for a new one. The shares
    // therefore stay as they were, and truncation does not add up over several changes of the
    // line.
    knownWidth.WriteInt(width);
    knownX.WriteInt(x);
    knownTotal.WriteInt(total);
  }
}

}  // namespace qx
