/*
 * Offers the settings of the watermark and passes them to the filter that draws it. Two paths read
 * the settings through ReadWatermark: the change handler, to decide which entries are of use and
 * should be visible, and Prepare, to give the filter its values for a request. Nothing is cached
 * in between, so a change without a handler still takes effect with the next Prepare. The one
 * thing carried from request to request is the user colour, which is kept in the filter.
 */
#include "imageproc/steps/watermark_step.h"

#include <algorithm>
#include <limits>

#include "runtime/property/walkers.h"

namespace qx {
namespace {

// The positions in the step's list, by which properties are created and looked up.
enum Entry : EntryIndex {
  kEnable,
  kLayout,
  kPositionMode,
  kUserX,
  kUserY,
  kColorMode,
  kUserColor,
  kThicknessMode,
  kUserThickness,
};

using PositionMode = Watermark::PositionMode;
using ColorMode = Watermark::ColorMode;
using ThicknessMode = Watermark::ThicknessMode;

// Taken from the array in Watermark, so that the size of the property and the bound of the copying
// loop follow if the number of channels changes.
constexpr int kUserColorCount = std::tuple_size_v<decltype(Watermark::userColor)>;

constexpr DictEntry kLayouts[] = {{"Cross-hair", Watermark::Layout::kCrossHair}};
constexpr DictEntry kPositionModes[] = {{"Centered", PositionMode::kCentered},
                                        {"User", PositionMode::kUser}};
constexpr DictEntry kColorModes[] = {{"Standard", ColorMode::kStandard},
                                     {"Inverted", ColorMode::kInverted},
                                     {"User", ColorMode::kUser}};
constexpr DictEntry kThicknessModes[] = {{"Standard", ThicknessMode::kStandard},
                                         {"User", ThicknessMode::kUser}};

// WatermarkEnable is added separately, as it is a SwitchProperty. No levels are given here because
// the constructor sets one for the whole list.
constexpr IntProperty kProperties[] = {
    {.index = kLayout,
     .name = "WatermarkLayout",
     .dictionary = kLayouts,
     .value = Watermark::Layout::kCrossHair,
     .doc = "Allows the selection of the layout for the watermark to be added to the image"},
    {.index = kPositionMode,
     .name = "WatermarkPositionMode",
     .dictionary = kPositionModes,
     .value = PositionMode::kCentered,
     .doc = "Allows the selection of the position for the watermark to be added to the image"},
    {.index = kUserX,
     .name = "WatermarkPositionUserX",
     .min = 0,
     .max = std::numeric_limits<int>::max(),
     .value = 0,
     .doc = "When 'WatermarkPositionMode' is set to 'User' this property defines the X-position of "
            "the watermark"},
    {.index = kUserY,
     .name = "WatermarkPositionUserY",
     .min = 0,
     .max = std::numeric_limits<int>::max(),
     .value = 0,
     .doc = "When 'WatermarkPositionMode' is set to 'User' this property defines the Y-position of "
            "the watermark"},
    {.index = kColorMode,
     .name = "WatermarkColorMode",
     .dictionary = kColorModes,
     .value = ColorMode::kStandard,
     .doc = "This property defines how the watermark is generated. 'Standard' will add 25% of the "
            "current pixel formats value range to each pixel belonging to the watermark(this can "
            "result in clipping effects), 'Inverted' will invert all pixels in the image belonging "
            "to the watermark and 'User' will replace all pixels by a user defined value"},
    {.index = kUserColor,
     .name = "WatermarkColorUser",
     .flags = kSetting | kGrowable,
     .count = kUserColorCount,
     .format = "0x%04x",
     .min = 0,
     .max = 0xFFFF,
     .value = 0,
     .doc = "This property defines a custom intensity per channel for the watermark. Values larger "
            "than the max. value of the corresponding channel will get truncated"},
    {.index = kThicknessMode,
     .name = "WatermarkThicknessMode",
     .dictionary = kThicknessModes,
     .value = ThicknessMode::kStandard,
     .doc = "Allows the selection of the thickness for the watermark to be added to the image"},
    {.index = kUserThickness,
     .name = "WatermarkThicknessUser",
     .min = 1,
     .max = 500,
     .value = 1,
     .doc = "When 'WatermarkThicknessMode' is set to 'User' this property defines the thickness of "
            "the watermark"},
};

// Channels that "WatermarkColorUser" leaves out keep the user colour of `previous`, as do all
// of them outside the user colour mode.
Watermark ReadWatermark(CComponentRef settings, const Watermark& previous = {}) {
  // The thickness is left out, so it starts from the default in Watermark and not from `previous`.
  // Going from a user thickness of 20 back to the standard mode therefore drops the 20, whereas a
  // user colour survives a change of its mode.
  Watermark watermark{.layout = settings.EntryAt(kLayout).ReadAs<Watermark::Layout>(),
                      .positionMode = settings.EntryAt(kPositionMode).ReadAs<PositionMode>(),
                      .userX = settings.EntryAt(kUserX).ReadInt(),
                      .userY = settings.EntryAt(kUserY).ReadInt(),
                      .colorMode = settings.EntryAt(kColorMode).ReadAs<ColorMode>(),
                      .userColor = previous.userColor,
                      .thicknessMode = settings.EntryAt(kThicknessMode).ReadAs<ThicknessMode>()};
  if (watermark.colorMode == ColorMode::kUser) {
    const CComponentRef color = settings.EntryAt(kUserColor);
    // The property can hold more or fewer values than there are channels. With two values,
    // channels 0 and 1 are overwritten and the others keep their colour; values beyond the last
    // channel are ignored, as they would be written past the end of the array.
    const int count = std::min(color.ValueCount(), kUserColorCount);
    for (int i = 0; i < count; ++i) watermark.userColor[i] = color.ReadInt(i);
  }
  if (watermark.thicknessMode == ThicknessMode::kUser) {
    watermark.thickness = settings.EntryAt(kUserThickness).ReadInt();
  }
  return watermark;
}

}  // namespace

CImageProcFuncWatermark::CImageProcFuncWatermark(CDriver& owner)
    : FilterStep(owner, "WatermarkGenerator") {
  const CComponentRef handler =
      CreateHandler<&CImageProcFuncWatermark::PropertyChanged>("WatermarkPropHandler@ii");
  const CComponentRef list =
      CreateStepList(processing_entry::kWatermark,
                     "Features of this filter will allow to add a watermark to an image");
  AddProperty(list, SwitchProperty{.index = kEnable,
                                   .name = "WatermarkEnable",
                                   .dictionary = kOnOff,
                                   .doc = "Enables the filter"});
  for (const IntProperty& property : kProperties) AddProperty(list, property);
  // Has to come after the properties are added, so that it reaches them too.
  SetLevelRecursive(list, FeatureLevel::kExpert);
  // The switch and the three modes are what the visibility of other entries depends on. The
  // remaining entries are plain values that Prepare reads when it needs them, so they have no
  // handler.
  for (const Entry entry : {kEnable, kPositionMode, kColorMode, kThicknessMode}) {
    list.Child(entry).AttachHandler(handler);
  }
}

int CImageProcFuncWatermark::Prepare(CProcHead& request) {
  CFltWatermark& filter = FilterOf(request);
  const CComponentRef settings = SettingsOf(request, processing_entry::kWatermark);
  const bool enabled = settings.KnownEntry(kEnable).ReadBool();
  if (enabled) {
    AskForAcceptedFormats(request, filter);
    // Passing the filter's present watermark preserves channels that the property leaves out. If
    // the filter holds 100, 200 and 300 in its first three channels and the property lists 5 and
    // 6, the result begins with 5, 6, 300.
    filter.SetWatermark(ReadWatermark(settings, filter.GetWatermark()));
  }
  // Also called for a disabled step, to switch the filter off. Its last watermark stays in place
  // and supplies the user colour when the step is enabled again.
  Activate(request, filter, enabled);
  return PreparePrevious(request);
}

void CImageProcFuncWatermark::PropertyChanged(CComponentRef changed) {
  LoggingFailure(Log(), "qx::CImageProcFuncWatermark::PropertyChanged", [&] {
    const bool enabled = changed.EntryAt(kEnable).ReadBool();
    // Hides an entry if the step is disabled or the entry has no use in the current mode.
    // WatermarkEnable is never passed in, so it remains within reach to turn the step on.
    const auto show = [&](Entry entry, bool used = true) {
      changed.EntryAt(entry).SetHidden(!enabled || !used);
    };
    // No previous watermark is needed, because just the modes are looked at below. With the
    // position mode at Centered, for example, both user coordinates are hidden even while the step
    // is enabled.
    const Watermark watermark = ReadWatermark(changed);
    show(kLayout);
    show(kPositionMode);
    show(kUserX, watermark.positionMode == PositionMode::kUser);
    show(kUserY, watermark.positionMode == PositionMode::kUser);
    show(kColorMode);
    show(kUserColor, watermark.colorMode == ColorMode::kUser);
    show(kThicknessMode);
    show(kUserThickness, watermark.thicknessMode == ThicknessMode::kUser);
  });
}

}  // namespace qx
