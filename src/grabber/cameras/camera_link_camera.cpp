#include "grabber/cameras/camera_link_camera.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "grabber/cameras/camera_container.h"
#include "qx/tap_geometry.h"
#include "runtime/property/property_builder.h"
#include "runtime/property/scopes.h"

namespace qx {
namespace {

using namespace description_entry;
using Choices = std::vector<DictEntry>;

constexpr DictEntry kOutputs[] = {{"Base", CameraOutput::kBase},
                                  {"Medium", CameraOutput::kMedium},
                                  {"Full", CameraOutput::kFull}};
constexpr DictEntry kFormats[] = {
    {"Mono", CameraFormat::kMono}, {"Bayer", CameraFormat::kBayer}, {"RGB", CameraFormat::kRGB}};
constexpr DictEntry kDepths[] = {{"8", 8},   {"10", 10}, {"12", 12}, {"14", 14},
                                 {"16", 16}, {"24", 24}, {"30", 30}, {"36", 36}};
constexpr DictEntry kTapCounts[] = {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"8", 8}};
constexpr DictEntry kDataValids[] = {{"Active", DataValid::kActive},
                                     {"InActive", DataValid::kInActive}};

int MaxPixelsPerCycle(int bitsPerPixel) {
  return bitsPerPixel == 8 ? 8 : bitsPerPixel <= 12 ? 4 : 1;
}

int MaxBitsPerPixel(int pixelsPerCycle) {
  return pixelsPerCycle == 1 ? 36 : pixelsPerCycle <= 4 ? 12 : 8;
}

// The link's configurations carry 24, 48 and 64 bits a clock.
CameraOutput ConfigurationFor(int bitsPerPixel, int pixelsPerCycle) {
  const int bits = bitsPerPixel * pixelsPerCycle;
  return bits <= 24   ? CameraOutput::kBase
         : bits <= 48 ? CameraOutput::kMedium
                      : CameraOutput::kFull;
}

Choices ChoicesOf(std::span<const TapGeometryInfo> geometries, const auto& isOffered) {
  Choices choices;
  for (const TapGeometryInfo& geometry : geometries) {
    if (isOffered(geometry)) choices.emplace_back(geometry.name, geometry.code);
  }
  return choices;
}

// The geometry whose taps simply take neighbouring pixels.
const TapGeometryInfo* PlainGeometry(int taps) {
  const auto found = std::ranges::find_if(kTapsXGeometries, [=](const TapGeometryInfo& geometry) {
    return geometry.zones == 1 && geometry.tapsPerZone == taps;
  });
  return found == kTapsXGeometries.end() ? nullptr : &*found;
}

// Whether half of the camera's taps have to read a second line.
bool NeedsSecondLine(const TapGeometryInfo& x, int taps) {
  return 2 * x.Taps() == taps && AllowsTwoLinesAtOnce(x);
}

// The plain geometry comes first: it stands in for one that is no longer offered.
Choices XGeometriesFor(int taps) {
  Choices choices = ChoicesOf(kTapsXGeometries, [=](const TapGeometryInfo& x) {
    return x.Taps() == taps || NeedsSecondLine(x, taps);
  });
  const TapGeometryInfo* plain = PlainGeometry(taps);
  std::ranges::stable_partition(choices,
                                [=](const DictEntry& x) { return x.value == plain->code; });
  return choices;
}

// Replaces the choices of a property, which keeps the value that it showed if it can.
void Rebuild(CComponentRef property, Dictionary choices) {
  const int shown = property.ReadInt();
  SetDictionary(property, choices);
  // A value that was not on offer shows again. If it is inherited, an import has just brought it.
  const bool isOwn = property.GetAttr23() == property;
  if (isOwn && property.ReadInt() != shown && property.IsValidInt(shown)) property.WriteInt(shown);
}

// Offers the numbers up to `max`, and lets the property's handlers see to what depends on it.
void LimitTo(CComponentRef property, Dictionary all, int max) {
  if (property.ReadInt(kMaxValue) == max) return;
  const CAttributeScope scope(property);
  property.WriteInt(max, kMaxValue);
  Rebuild(property, {all.begin(), std::ranges::upper_bound(all, max, {}, &DictEntry::value)});
}

}  // namespace

void CCameraLinkCamera::CreateBase(CComponentRef templateList) {
  CCamera::CreateBase(templateList);
  LoggingFailure(Log(), "qx::CCameraLinkCamera::CreateBase", kExceptionColonWording,
                 [&] { CreateProperties(templateList); });
}

void CCameraLinkCamera::CreateProperties(CComponentRef list) {
  const CComponentRef output = list.Child(kVideoOutput);
  AddDictionary(output, kOutputs);
  output.WriteInt(static_cast<int>(CameraOutput::kBase)).SetFlags(false, kWritable);
  const CComponentRef aoi = list.Child(kActiveVideoAoi);
  for (const CComponentRef entry : aoi.Entries()) entry.WriteInt(0, kMinValue);
  WriteFourEntryInts(aoi, {.width = 250, .height = 250});

  using Self = CCameraLinkCamera;
  const CComponentRef callbacks = Container().GetCallbackList();
  const auto onFormat = AddMethod<&Self::FormatChanged>(
      callbacks, *this, {.name = "CameraLinkCameraFormatHandler@ii"});
  const auto onDepth = AddMethod<&Self::BitsPerPixelChanged>(
      callbacks, *this, {.name = "CameraLinkCameraBitsPerPixelHandler@ii"});
  const auto onTaps = AddMethod<&Self::PixelsPerCycleChanged>(
      callbacks, *this, {.name = "CameraLinkCameraPixelsPerCycleHandler@ii"});
  const auto onScanMode = AddMethod<&Self::ScanModeChanged>(
      callbacks, *this, {.name = "CameraLinkCameraScanModeHandler@ii"});
  const auto onGeometry = AddMethod<&Self::TapsXGeometryChanged>(
      callbacks, *this, {.name = "CameraLinkCameraTapsXGeometryHandler@ii"});
  const auto any = [](const TapGeometryInfo&) { return true; };

  AddProperty(list, IntProperty{.index = kFormat,
                                .name = "Format",
                                .flags = kReadWrite,
                                .dictionary = kFormats,
                                .value = CameraFormat::kMono,
                                .onChange = onFormat});
  CreateBayerParity(list);
  AddProperty(list, IntProperty{.index = kBitsPerPixel,
                                .name = "BitsPerPixel",
                                .flags = kSetting | kHostHint,
                                .dictionary = kDepths,
                                .max = 36,
                                .value = 8,
                                .onChange = onDepth});
  AddProperty(list, IntProperty{.index = kPixelsPerCycle,
                                .name = "PixelsPerCycle",
                                .flags = kSetting | kHostHint,
                                .dictionary = kTapCounts,
                                .max = 8,
                                .value = 1,
                                .onChange = onTaps});
  CreateScanMode(list).AttachHandler(onScanMode);
  AddProperty(
      list, IntProperty{.index = kDataValid,
                        .name = "DataValid",
                        .flags = kReadWrite,
                        .dictionary = kDataValids,
                        .value = DataValid::kInActive,
                        .doc = "Defines whether the data valid signal shall be evaluated or not"});
  AddProperty(list, IntProperty{.index = kTapsXGeometry,
                                .name = "TapsXGeometry",
                                .flags = kSetting | kHostHint,
                                .dictionary = ChoicesOf(kTapsXGeometries, any),
                                .value = kTaps1X,
                                .doc = "The tap geometry in X direction",
                                .onChange = onGeometry});
  AddProperty(list, IntProperty{.index = kTapsYGeometry,
                                .name = "TapsYGeometry",
                                .flags = kSetting | kHostHint,
                                .dictionary = ChoicesOf(kTapsYGeometries, any),
                                .value = kTaps1Y,
                                .doc = "The tap geometry in Y direction"});
}

CameraFormat CCameraLinkCamera::GetFormat(const CaptureLists& lists) const {
  return lists.description.KnownEntry(kFormat).ReadAs<CameraFormat>();  // its dictionary bounds it
}

void CCameraLinkCamera::SetVisibleProperties(CComponentRef description) const {
  CCamera::SetVisibleProperties(description);
  Show(description, {kActiveVideoAoi, kBitsPerPixel, kPixelsPerCycle, kScanMode, kFormat,
                     kDataValid, kTapsXGeometry});
  FormatChanged(description.Contents());
  ScanModeChanged(description.Contents());
}

void CCameraLinkCamera::SetDefaultProps(CComponentRef description) const {
  LoggingFailure(Log(), "qx::CCameraLinkCamera::SetDefaultProps", [&] {
    for (const EntryIndex index : std::initializer_list<EntryIndex>{
             kBitsPerPixel, kPixelsPerCycle, kTapsXGeometry, kTapsYGeometry}) {
      const CComponentRef entry = description.Child(index);
      entry.WriteInt(entry.ReadInt(), kDefaultValue).RestoreDefault();
    }
  });
}

void CCameraLinkCamera::CheckConsistency(CComponentRef description, CComponentRef stored) const {
  LoggingFailure(Log(), "qx::CCameraLinkCamera::CheckConsistency", [&] {
    const auto text = [&](const char* name) {
      return stored.HasChild(name) ? stored.FindChild(name).ReadStringFormatted() : "";
    };
    const TapGeometryInfo* plain = PlainGeometry(std::atoi(text("PixelsPerCycle").c_str()));
    if (plain && text("TapsXGeometry") == "1X" && text("TapsYGeometry") == "1Y") {
      description.Child(kTapsXGeometry).WriteInt(plain->code);
    }
  });
}

void CCameraLinkCamera::BitsPerPixelChanged(CComponentRef entry) const {
  LoggingFailure(Log(), "qx::CCameraLinkCamera::BitsPerPixelChanged", [&] {
    LimitTo(entry.EntryAt(kPixelsPerCycle), kTapCounts,
            MaxPixelsPerCycle(entry.EntryAt(kBitsPerPixel).ReadInt()));
    UpdateVideoOut(entry);
  });
}

void CCameraLinkCamera::PixelsPerCycleChanged(CComponentRef entry) const {
  LoggingFailure(Log(), "qx::CCameraLinkCamera::PixelsPerCycleChanged", [&] {
    const int taps = entry.EntryAt(kPixelsPerCycle).ReadInt();
    {
      const CComponentRef geometry = entry.EntryAt(kTapsXGeometry);
      const CAttributeScope scope(geometry);
      Rebuild(geometry, XGeometriesFor(taps));
    }
    LimitTo(entry.EntryAt(kBitsPerPixel), kDepths, MaxBitsPerPixel(taps));
    UpdateVideoOut(entry);
  });
}

void CCameraLinkCamera::TapsXGeometryChanged(CComponentRef entry) const {
  LoggingFailure(Log(), "qx::CCameraLinkCamera::TapsXGeometryChanged", [&] {
    const TapGeometryInfo* x = FindTapsXGeometry(entry.EntryAt(kTapsXGeometry).ReadInt());
    const bool twoLines = x && NeedsSecondLine(*x, entry.EntryAt(kPixelsPerCycle).ReadInt());
    Rebuild(entry.EntryAt(kTapsYGeometry),
            ChoicesOf(kTapsYGeometries, [=](const TapGeometryInfo& y) {
              return ReadsTwoLinesAtOnce(y.code) == twoLines;
            }));
  });
}

void CCameraLinkCamera::ScanModeChanged(CComponentRef entry) const {
  LoggingFailure(Log(), "qx::CCameraLinkCamera::ScanModeChanged", [&] {
    entry.EntryAt(kTapsYGeometry)
        .SetHidden(entry.EntryAt(kScanMode).ReadAs<ScanMode>() == ScanMode::kLine);
  });
}

void CCameraLinkCamera::UpdateVideoOut(CComponentRef entry) const {
  LoggingFailure(Log(), "qx::CCameraLinkCamera::UpdateVideoOut", [&] {
    const CameraOutput output = ConfigurationFor(entry.EntryAt(kBitsPerPixel).ReadInt(),
                                                 entry.EntryAt(kPixelsPerCycle).ReadInt());
    entry.EntryAt(kVideoOutput).WriteInt(static_cast<int>(output));
  });
}

}  // namespace qx
