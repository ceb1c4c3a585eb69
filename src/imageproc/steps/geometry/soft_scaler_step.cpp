/*
 * Publishes the scaler's properties in the destination list and turns them into the state of a
 * soft scaler filter. Prepare first lets the steps upstream prepare themselves, then scales only
 * if none of them has claimed the job through the request's shared scalingTaken flag.
 * QueryOutputFormatExecute uses the target size that Prepare left in the filter. One change
 * handler serves both switches and keeps the visible properties in line with them.
 */
#include "imageproc/steps/geometry/soft_scaler_step.h"

#include <limits>

#include "runtime/property/walkers.h"

namespace qx {
namespace {

// In "ImageDestination", behind "PixelFormat".
enum Entry : EntryIndex { kMode = 1, kInterpolation, kAoiEnable, kAoi, kWidth, kHeight };

constexpr FeatureLevel kLevel = FeatureLevel::kExpert;

constexpr DictEntry kInterpolationModes[] = {
    {"NearestNeighbor", ScalerInterpolationMode::kNearestNeighbor},
    {"Linear", ScalerInterpolationMode::kLinear},
    {"Cubic", ScalerInterpolationMode::kCubic}};

// Copies the shared AOI template into the list and gives the copy its own limits, defaults and
// texts. Offsets may start at 0, while width and height start at ScalerAoi::kMinSize, so an AOI
// cannot be set up as empty.
void AddAoi(CComponentRef list, CComponentRef aoiTemplate) {
  constexpr int kMax = 10000;
  static constexpr struct {
    EntryIndex index;
    int min;
    int value;
    const char* doc;
  } kEntries[] = {
      {aoi_entry::kX, 0, 0, "The X-offset of the AOI used to scale from"},
      {aoi_entry::kY, 0, 0, "The Y-offset of the AOI used to scale from"},
      {aoi_entry::kW, ScalerAoi::kMinSize, 320, "The width of the AOI used to scale from"},
      {aoi_entry::kH, ScalerAoi::kMinSize, 240, "The height of the AOI used to scale from"}};

  // The loop writes to this copy, so the template stays as it is for others that copy it.
  const CComponentRef aoi = list.CreateListCopy(aoiTemplate, "ScalerAoi", kAoi);
  for (const auto& [index, min, value, doc] : kEntries) {
    const CComponentRef entry = aoi.Child(index);
    // The limits go in before the value, so that a default such as 320 meets the range up to 10000
    // and not the one that came with the template.
    entry.WriteInt(kMax, kMaxValue).WriteInt(min, kMinValue).WriteInt(value).SetDocString(doc);
  }
  SetLevelRecursive(aoi, kLevel);
}

// Only the lower limit is given by the caller. The upper one is the largest int, so the target may
// be larger than the source image.
void AddTargetLength(CComponentRef list, EntryIndex index, std::string_view name, int min,
                     int value, std::string_view doc) {
  AddProperty(list, IntProperty{.index = index,
                                .name = name,
                                .min = min,
                                .max = std::numeric_limits<int>::max(),
                                .step = 1,
                                .value = value,
                                .level = kLevel,
                                .doc = doc});
}

// Gives no area when the AOI switch is off, whatever the four entries hold. They keep their values
// meanwhile and count again once the switch is on.
std::optional<ScalerAoi> ReadAoi(CComponentRef settings) {
  if (!settings.EntryAt(kAoiEnable).ReadBool()) return std::nullopt;
  const CComponentRef aoi = settings.EntryAt(kAoi).Contents();
  return ScalerAoi{aoi.EntryAt(aoi_entry::kX).ReadInt(), aoi.EntryAt(aoi_entry::kY).ReadInt(),
                   aoi.EntryAt(aoi_entry::kW).ReadInt(), aoi.EntryAt(aoi_entry::kH).ReadInt()};
}

}  // namespace

CSoftScalerFunc::CSoftScalerFunc(CDriver& owner) : FilterStep(owner, "SoftScaler") {
  const CComponentRef handler =
      CreateHandler<&CSoftScalerFunc::ScalerModeChangedHandler>("ScalerModeChangedHandler@ii");
  // This list already exists in the setting template, so it is looked up here and not created with
  // CreateStepList as other steps do.
  const CComponentRef list = owner.Lists().settingTemplate.Child(setting_entry::kImageDestination);
  AddProperty(list, IntProperty{.index = kMode,
                                .name = "ScalerMode",
                                .dictionary = kOffOn,
                                .value = false,
                                .level = kLevel,
                                .doc = "Enables the scaling filter. Devices that can scale down in "
                                       "hardware do so without extra CPU load when the dimensions "
                                       "of the scaled image are divisible by 4.",
                                .onChange = handler});
  AddProperty(list,
              IntProperty{.index = kInterpolation,
                          .name = "ScalerInterpolationMode",
                          .dictionary = kInterpolationModes,
                          .value = ScalerInterpolationMode::kNearestNeighbor,
                          .level = kLevel,
                          .doc = "The interpolation mode will only be taken into account when "
                                 "the scaling is done in software. See 'ScalerMode' for "
                                 "details"});
  // It shares the handler with "ScalerMode", because the AOI's visibility depends on both
  // switches.
  AddProperty(list, IntProperty{.index = kAoiEnable,
                                .name = "ScalerAoiEnable",
                                .dictionary = kOffOn,
                                .value = false,
                                .level = kLevel,
                                .doc = "Enable/Disable selecting an AOI to scale from",
                                .onChange = handler});
  AddAoi(list, owner.Lists().aoiTemplate);
  AddTargetLength(list, kWidth, "ImageWidth", 64, 640,
                  "The desired width of the image after the scaling process");
  AddTargetLength(list, kHeight, "ImageHeight", 48, 480,
                  "The desired height of the image after the scaling process");
}

int CSoftScalerFunc::Prepare(CProcHead& request) {
  CFltSoftScaler& filter = FilterOf(request);
  const CComponentRef settings = request.ImageDestination();
  const bool enabled = settings.KnownEntry(kMode).ReadBool();
  // Goes out before PreparePrevious, as it must reach the steps upstream before they choose their
  // formats. Whether this filter will run is not known yet.
  if (enabled) AskForAcceptedFormats(request, filter);
  // A failure upstream ends the preparation here, before the filter or the negotiation is touched.
  if (const int result = PreparePrevious(request)) return result;

  // Can be decided only now, since scalingTaken may be set while the previous steps are prepared.
  // With the mode on and the flag already set, the filter stays idle and the image is not scaled
  // twice.
  const bool scales = enabled && !request.negotiation.scalingTaken;
  if (scales) {
    // Passed on even when it is empty: the filter belongs to the slot and outlives the request, so
    // it could otherwise keep an area from an earlier one.
    filter.SetAoi(ReadAoi(settings));
    filter.SetInterpolationMode(
        settings.KnownEntry(kInterpolation).ReadAs<ScalerInterpolationMode>());
    filter.SetTargetSize(
        {settings.KnownEntry(kWidth).ReadInt(), settings.KnownEntry(kHeight).ReadInt()});
    // Claims the scaling for this request, so that whatever consults the flag later leaves it
    // alone.
    request.negotiation.scalingTaken = true;
  }
  Activate(request, filter, scales);
  return kNoError;
}

int CSoftScalerFunc::QueryOutputFormatExecute(CProcHead& request) {
  const CFltSoftScaler& filter = FilterOf(request);
  const TImageBufferPixelFormat format = request.layout->Format();
  // IsActive reflects the decision made in Prepare, so a claimed or disabled scaling leaves the
  // layout unchanged here. The announced size is the target size, independent of the incoming
  // dimensions.
  if (filter.IsActive() && filter.IsFormatRegistered(format)) {
    AnnounceOutput(request, format, filter.TargetSize().width, filter.TargetSize().height);
  }
  return QueryNext(request);
}

// Works everything out afresh from both switches, so it does not matter which of them has changed.
void CSoftScalerFunc::ScalerModeChangedHandler(CComponentRef changed) {
  const bool on = changed.EntryAt(kMode).ReadBool();
  for (const Entry entry : {kInterpolation, kHeight, kWidth, kAoiEnable}) {
    changed.EntryAt(entry).SetHidden(!on);
  }
  // The AOI list needs both switches on. With the mode on and the AOI switch off, the switch
  // itself is visible but the list below it is not. The call is recursive to reach the list's
  // entries too.
  SetComponentFlagRecursive(changed.EntryAt(kAoi), !(on && changed.EntryAt(kAoiEnable).ReadBool()));
}

}  // namespace qx
