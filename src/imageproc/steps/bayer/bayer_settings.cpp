/*
 * Builds the property entries that control Bayer conversion and later shows or hides them to match
 * the chosen values. CreateBayerSettings adds the choice entries and the saturation list,
 * assembles one white balance parameter list as a template, and copies it to each index from
 * kFirstUserSet up to kFilter. UpdateBayerVisibility finds the entries again by those indices,
 * reads the current choices and writes only hidden flags. No state is kept here: everything lives
 * in the property lists, so the entries must have been created before their visibility is updated,
 * and the update has to run again after a choice changes.
 */
#include "imageproc/steps/bayer/bayer_settings.h"

#include <string>

#include "bayer/bayer_filter.h"
#include "runtime/property/walkers.h"

namespace qx {
namespace {

using namespace bayer_entry;

constexpr FeatureLevel kExpert = FeatureLevel::kExpert;
constexpr FeatureLevel kGuru = FeatureLevel::kGuru;

// The dictionaries pair the text of a choice with the value that is stored. UpdateBayerVisibility
// reads the value back as the same enum, so text can differ from the enumerator's name but the
// pairing has to stay right.
constexpr DictEntry kProcessings[] = {{"Auto", ColorProcessing::kAuto},
                                      {"Raw", ColorProcessing::kRaw},
                                      {"ColorBayer", ColorProcessing::kColorBayer},
                                      {"ColorBayerToMono", ColorProcessing::kColorBayerToMono},
                                      {"RawToPlanes", ColorProcessing::kRawToPlanes}};
constexpr DictEntry kConversionModes[] = {
    {"Auto", BayerConversionMode::kAuto},
    {"LinearInterpolation", BayerConversionMode::kLinearInterpolation},
    {"AdaptiveEdgeSensing", BayerConversionMode::kAdaptiveEdgeSensing},
    {"PackedInterpolation", BayerConversionMode::kPackedInterpolation},
    {"LinearPacked", BayerConversionMode::kLinearPacked}};
// Plain integers, because the value is also compared by size: UpdateBayerVisibility takes
// everything from kFirstUserWhiteBalance upwards as a user setting. A further preset therefore
// needs a value below that constant.
constexpr DictEntry kWhiteBalances[] = {
    {"TungstenLamp", 0}, {"HalogenLamp", 1}, {"FluorescentLamp", 2}, {"DayLight", 3},
    {"PhotoFlash", 4},   {"BlueSky", 5},     {"User1", 6},           {"User2", 7},
    {"User3", 8},        {"User4", 9}};
constexpr DictEntry kCalibrations[] = {{"Off", 0}, {"Calibrate Next Frame", 1}};
constexpr DictEntry kFilters[] = {{"Off", BayerPostFilter::kOff},
                                  {"Sharpen", BayerPostFilter::kSharpen}};
constexpr DictEntry kAoiModes[] = {{"Centered", WhiteBalanceAoiMode::kCentered},
                                   {"Full", WhiteBalanceAoiMode::kFull},
                                   {"UseAoi", WhiteBalanceAoiMode::kUseAoi}};
// "Unknown" and "Unknown error" are separate results with separate values.
constexpr DictEntry kResults[] = {{"Unknown", WhiteBalanceResult::kUnknown},
                                  {"OK", WhiteBalanceResult::kOK},
                                  {"Unknown error", WhiteBalanceResult::kUnknownError},
                                  {"Image too dark", WhiteBalanceResult::kImageTooDark},
                                  {"Image too bright", WhiteBalanceResult::kImageTooBright}};

// Adds the entries that sit directly in the image processing list. Only the default of
// ColorProcessing comes from the caller; the other defaults are fixed here.
void AddChoices(CComponentRef list, ColorProcessing defaultProcessing) {
  AddProperty(
      list,
      IntProperty{
          .index = kColorProcessing,
          .name = "ColorProcessing",
          .dictionary = kProcessings,
          .value = defaultProcessing,
          .doc = "Defines the Bayer data processing mode of the driver. Whenever the driver "
                 "encounters a Bayer data image it can be converted by this filter if this is "
                 "desired.\n"
                 "Auto: A driver specific default mode\n"
                 "Raw: The Bayer data will NOT be converted\n"
                 "ColorBayer: The Bayer data will be converted into a color image\n"
                 "ColorBayerToMono: The Bayer data will be converted into a 'real' mono image\n"
                 "RawToPlanes: The Bayer data will be converted into an image containing the 4 "
                 "Bayer components as individual planes"});
  AddProperty(list, IntProperty{.index = kConversionMode,
                                .name = "BayerConversionMode",
                                .dictionary = kConversionModes,
                                .value = BayerConversionMode::kAuto,
                                .doc = "Defines the algorithm to use to convert Bayer data into a "
                                       "color image"});
  // The default is a user setting and not a lamp preset, so with conversion active the calibration
  // entry is visible from the first UpdateBayerVisibility on.
  AddProperty(list, IntProperty{.index = kWhiteBalance,
                                .name = "WhiteBalance",
                                .dictionary = kWhiteBalances,
                                .value = kFirstUserWhiteBalance,
                                .level = kExpert,
                                .doc = "Defines the gain factors to apply to the image during the "
                                       "Bayer to color conversion"});
  AddProperty(list, IntProperty{.index = kWhiteBalanceCalibration,
                                .name = "WhiteBalanceCalibration",
                                .dictionary = kCalibrations,
                                .value = 0,
                                .level = kExpert,
                                .doc = "Defines the automatic white balance mode"});
  // kFilter is also the end mark of the user set indices: both loops over the sets stop just
  // before it, so this entry is not touched by them.
  AddProperty(list, IntProperty{.index = kFilter,
                                .name = "Filter",
                                .dictionary = kFilters,
                                .value = BayerPostFilter::kOff,
                                .level = kExpert,
                                .doc = "Defines additional filters that can be applied to the "
                                       "image during color conversion"});
}

// The list and its three entries are created hidden, and UpdateBayerVisibility does not touch
// them, so they stay present but hidden as far as this code goes.
void AddSaturation(CComponentRef imageProcessing) {
  using namespace saturation_entry;
  const CComponentRef list = AddList(
      imageProcessing,
      {.index = kSaturation,
       .name = "Saturation",
       .flags = kReadWrite | kHidden,
       .doc = "Saturation property can be used only with PixelFormat YUV422Packed during Bayer "
              "conversion(These features have been declared deprecated. Use 'ColorTwist' filter "
              "instead)"});
  AddProperty(list, SwitchProperty{.index = kMode,
                                   .name = "Mode",
                                   .flags = kSetting | kHidden,
                                   .doc = "Enables the filter(This feature has been declared "
                                          "deprecated. Use 'ColorTwist' filter instead)"});
  AddProperty(list, IntProperty{.index = kPercent,
                                .name = "Saturation_pc",
                                .flags = kSetting | kHidden,
                                .min = 0,
                                .max = 400,
                                .step = 1,
                                .value = 100,
                                .doc = "Defines the saturation in percent(This feature has been "
                                       "declared deprecated. Use 'ColorTwist' filter instead)"});
  // The step of 0.025 needs the three decimals of the format; the default of 1.4 lies 56 steps
  // above the minimum.
  AddProperty(
      list,
      DoubleProperty{.index = kUVWeighting,
                     .name = "UVWeighting",
                     .flags = kSetting | kHidden,
                     .format = "%.3f",
                     .min = 0.0,
                     .max = 2.0,
                     .step = 0.025,
                     .value = 1.4,
                     .doc = "Weighting factor between the color differences U and V(This feature "
                            "has been declared deprecated. Use 'ColorTwist' filter instead)"});
  // Sets the level for the list and its entries in one call, which is why none of them names a
  // level above. It has to come after the last AddProperty, or a later entry would keep its
  // default level.
  SetLevelRecursive(list, kExpert);
}

// Gives a user set its own white balance area by copying the general AOI list and then overwriting
// limits, defaults and texts in the copy.
void AddWhiteBalanceAoi(CComponentRef userSet, CComponentRef aoiTemplate) {
  constexpr int kMaxSize = 100000;
  // The default area is 50 by 50 at (295, 215), so it covers columns 295 to 344 and rows 215 to
  // 264.
  constexpr struct {
    EntryIndex index;
    int value;
    const char* doc;
  } kEntries[] = {{aoi_entry::kX, 295, "The X-offset of the AOI used for white balancing"},
                  {aoi_entry::kY, 215, "The Y-offset of the AOI used for white balancing"},
                  {aoi_entry::kW, 50, "The width of the AOI used for white balancing"},
                  {aoi_entry::kH, 50, "The height of the AOI used for white balancing"}};

  const CComponentRef aoi = userSet.CreateListCopy(aoiTemplate, "WBAoi", user_set_entry::kAoi);
  for (const auto& [index, value, doc] : kEntries) {
    // The lower limit is written before the value, so the default is set against the new minimum
    // and not the one that came with the template.
    aoi.Child(index).WriteInt(0, kMinValue).WriteInt(value).SetDocString(doc);
  }
  // Only width and height get a new maximum; the X and Y offsets keep the one they have from the
  // template.
  for (const EntryIndex size : {aoi_entry::kW, aoi_entry::kH}) {
    aoi.Child(size).WriteInt(kMaxSize, kMaxValue);
  }
  // Reaches every entry of the copy, also those that came from the template and are not in
  // kEntries.
  SetLevelRecursive(aoi, kGuru);
  // Fits the default mode kCentered: the area is shown only once UpdateBayerVisibility finds
  // kUseAoi in the selected set.
  aoi.SetHidden(true);
}

// The gains differ only in index, name, maximum and text. All start at the neutral 1.0 and cannot
// go below 0.1, so no gain can be set to zero; 1.0 lies 180 steps of 0.005 above the minimum.
void AddGain(CComponentRef userSet, EntryIndex index, std::string_view name, double max,
             std::string_view doc) {
  AddProperty(userSet, DoubleProperty{.index = index,
                                      .name = name,
                                      .format = "%.3f",
                                      .min = 0.1,
                                      .max = max,
                                      .step = 0.005,
                                      .value = 1.0,
                                      .level = kExpert,
                                      .doc = doc});
}

// Builds the list that every user set is copied from. It is placed under the hidden lists, so only
// its copies appear among the image processing entries. An entry added here turns up in every user
// set.
CComponentRef CreateUserSetTemplate(const DriverLists& lists) {
  using namespace user_set_entry;
  const CComponentRef list =
      AddList(lists.hidden, {.name = "WhiteBalanceParameter",
                             .level = kExpert,
                             .doc = "A list containing features to manually control automatic "
                                    "white balance correction of Bayer data"});
  AddProperty(list, IntProperty{.index = kAoiMode,
                                .name = "WBAoiMode",
                                .dictionary = kAoiModes,
                                .value = WhiteBalanceAoiMode::kCentered,
                                .level = kGuru,
                                .doc = "Defines the AOI mode to use for white balancing the Bayer "
                                       "to color image conversion"});
  AddWhiteBalanceAoi(list, lists.aoiTemplate);
  AddGain(list, kTotalGain, "TotalGain", 4.0,
          "The overall gain to apply during Bayer to color conversion");
  // Hidden in the template, and UpdateBayerVisibility leaves it alone even in the selected set.
  AddProperty(
      list, DoubleProperty{.index = kOffset,
                           .name = "Offset",
                           .flags = kSetting | kHidden,
                           .format = "%.1f",
                           .min = -100.0,
                           .max = 100.0,
                           .step = 0.1,
                           .value = 0.0,
                           .level = kExpert,
                           .doc = "The overall offset to apply during Bayer to color conversion"});
  AddGain(list, kRedGain, "RedGain", 10.0,
          "The red gain to apply during Bayer to color conversion");
  AddGain(list, kGreenGain, "GreenGain", 10.0,
          "The green gain to apply during Bayer to color conversion");
  AddGain(list, kBlueGain, "BlueGain", 10.0,
          "The blue gain to apply during Bayer to color conversion");
  AddProperty(list, IntProperty{.index = kResult,
                                .name = "WBResult",
                                .flags = kInfo,
                                .dictionary = kResults,
                                .level = kExpert,
                                .doc = "The result of the last white balance calibration"});
  return list;
}

}  // namespace

// The template is completed before the first copy is made. Visibility that depends on the choices
// is not worked out here; that takes a call of UpdateBayerVisibility.
void CreateBayerSettings(CComponentRef imageProcessing, const DriverLists& lists,
                         ColorProcessing defaultProcessing) {
  AddChoices(imageProcessing, defaultProcessing);
  AddSaturation(imageProcessing);
  const CComponentRef userSet = CreateUserSetTemplate(lists);
  // Relies on the user set indices being consecutive and ending right before kFilter; an index put
  // between them would get a copy too.
  for (EntryIndex index = kFirstUserSet; index < kFilter; ++index) {
    // Names count from 1 while indices start at kFirstUserSet: the first copy is
    // "WhiteBalanceSettings-1", the one at kFirstUserSet + 2 is "WhiteBalanceSettings-3".
    const std::string name = "WhiteBalanceSettings-" + std::to_string(index - kFirstUserSet + 1);
    imageProcessing.CreateListCopy(userSet, name, index);
  }
}

// Recomputes every flag it handles from the current values, so it can be called repeatedly and in
// any state. With `converts` false, all entries it handles directly in `settings` are hidden;
// ColorProcessing itself is never touched and stays available for switching conversion on again.
void UpdateBayerVisibility(CComponentRef settings, bool converts) {
  const auto processing = settings.EntryAt(kColorProcessing).ReadAs<ColorProcessing>();
  // kAuto counts as colour here. With kColorBayerToMono and `converts` true, the conversion mode
  // is hidden while white balance and filter stay visible.
  const bool toColour =
      processing == ColorProcessing::kAuto || processing == ColorProcessing::kColorBayer;
  const int whiteBalance = settings.EntryAt(kWhiteBalance).ReadInt();
  // Calibration and the user sets go together: a preset hides both, as does an inactive
  // conversion.
  const bool usesUserSet = converts && whiteBalance >= kFirstUserWhiteBalance;

  settings.EntryAt(kConversionMode).SetHidden(!converts || !toColour);
  settings.EntryAt(kWhiteBalance).SetHidden(!converts);
  settings.EntryAt(kWhiteBalanceCalibration).SetHidden(!usesUserSet);
  settings.EntryAt(kFilter).SetHidden(!converts);
  for (EntryIndex index = kFirstUserSet; index < kFilter; ++index) {
    const CComponentRef userSet = settings.EntryAt(index);
    // At most one index equals the entry of the current white balance, so no more than one user
    // set is visible at a time.
    const bool selected = usesUserSet && index == UserSetEntry(whiteBalance);
    userSet.SetHidden(!selected);
    // The AOI flag of an unselected set may be out of date, which does not show while the whole
    // set is hidden; it is brought up to date when the set is selected and this runs again.
    if (!selected) continue;
    const auto aoiMode = userSet.Child(user_set_entry::kAoiMode).ReadAs<WhiteBalanceAoiMode>();
    userSet.Child(user_set_entry::kAoi).SetHidden(aoiMode != WhiteBalanceAoiMode::kUseAoi);
  }
}

}  // namespace qx
