/*
 * Builds the settings of the look-up table step and keeps limits, list lengths and visibility in
 * line with one another. Constant descriptions become properties once: first the entries of the
 * whole operation, then one list per table. The Follow functions hold no state; they read the
 * current settings afresh and write hidden flags, maxima and lengths. FollowLutOperation also
 * shows or hides the import method of each table, so the step has to add those methods before it
 * runs.
 */
#include "imageproc/steps/lut/lut_properties.h"

#include <string>

#include "imageproc/steps/lut/lut_entries.h"
#include "runtime/property/property_builder.h"

namespace qx {
namespace {

using namespace lut_operations_entry;
using namespace lut_entry;
using enum FeatureLevel;

constexpr DictEntry kModes[] = {{"Interpolated", LutMode::kInterpolated},
                                {"Gamma", LutMode::kGamma},
                                {"Direct", LutMode::kDirect}};
constexpr DictEntry kInterpolations[] = {{"Threshold", LutInterpolation::kThreshold},
                                         {"Linear", LutInterpolation::kLinear},
                                         {"Cubic", LutInterpolation::kCubic}};
constexpr DictEntry kImplementations[] = {{"Software", LutImplementation::kSoftware}};
// The property stores the encoded mapping itself, not a position in this list, so lines can be
// added or reordered without changing what a stored value means.
constexpr DictEntry kMappings[] = {{"8To8", LutMapping::Encode(8)},
                                   {"10To10", LutMapping::Encode(10)},
                                   {"12To12", LutMapping::Encode(12)},
                                   {"14To14", LutMapping::Encode(14)},
                                   {"16To16", LutMapping::Encode(16)}};
constexpr DictEntry kGammaModes[] = {{"Standard", GammaMode::kStandard},
                                     {"LinearStart", GammaMode::kLinearStart}};

constexpr IntProperty kOperationProperties[] = {
    {.index = kMode,
     .name = "LUTMode",
     .dictionary = kModes,
     .value = LutMode::kGamma,
     .level = kExpert,
     .doc = "Selects the mode the LUT filter is operated in"},
    {.index = kInterpolationMode,
     .name = "LUTInterpolationMode",
     .dictionary = kInterpolations,
     .value = LutInterpolation::kLinear,
     .level = kGuru,
     .doc = "When 'LUTMode' is set to 'Interpolated' this will allow the selection of an "
            "interpolation mode"},
    {.index = kImplementation,
     .name = "LUTImplementation",
     .dictionary = kImplementations,
     .value = LutImplementation::kSoftware,
     .level = kGuru,
     .doc = "Defines where the LUT operation shall take place. When set to 'Hardware' the LUT "
            "operation will NOT introduce additional CPU load"},
    {.index = kMappingHardware,
     .name = "LUTMappingHardware",
     .level = kGuru,
     .doc = "Selects the LUT mapping for hardware based implementations"},
    {.index = kMappingSoftware,
     .name = "LUTMappingSoftware",
     .dictionary = kMappings,
     .value = LutMapping::Encode(8),
     .level = kGuru,
     .doc = "Selects the LUT mapping for software based implementations"},
};

constexpr char kGammaDoc[] =
    "The following formula is used for the gamma LUT calculation: (1 + "
    "GammaAlpha)*inputValue^(1/Gamma) - GammaAlpha";

// The initial values give the identity: (1 + 0) * x^(1/1) - 0 = x. An input of 1 stays 1 for any
// alpha, while 0.25 with Gamma 2 and GammaAlpha 0.5 gives 1.5 * 0.5 - 0.5 = 0.25. The minimum of
// Gamma keeps it off zero, where 1/Gamma has no value, and bounds the exponent at 100.
constexpr DoubleProperty kLutDoubles[] = {
    {.index = kGamma,
     .name = "Gamma",
     .min = 0.01,
     .max = 10.0,
     .step = 0.01,
     .value = 1.0,
     .level = kExpert,
     .doc = kGammaDoc},
    {.index = kGammaAlpha,
     .name = "GammaAlpha",
     .min = 0.0,
     .max = 1.0,
     .step = 0.001,
     .value = 0.0,
     .level = kGuru,
     .doc = kGammaDoc},
};

constexpr ComponentFlags kValueList = kSetting | kGrowable | kHostHint;

// The maxima depend on the mapping, and are set with the first change.
constexpr IntProperty kLutIntegers[] = {
    {.index = kGammaMode,
     .name = "GammaMode",
     .dictionary = kGammaModes,
     .value = GammaMode::kStandard,
     .level = kGuru,
     .doc = "When 'LUTMode' is set to 'Gamma' this allows the selection of the gamma mode"},
    {.index = kGammaStartThreshold,
     .name = "GammaStartThreshold",
     .flags = kSetting | kHostHint,
     .min = 1,
     .value = 12,
     .level = kGuru,
     .doc = "This property defines the first input value, that shall be transformed to the "
            "corresponding output using gamma correction in GammaMode = LinearStart. Values below "
            "that threshold will be transformed using linear interpolation."},
    {.index = kValueCount,
     .name = "ValueCount",
     .flags = kReadWrite | kHostHint,
     .min = 2,
     .max = 256,
     .defaultValue = 2,
     .value = 2,
     .level = kExpert,
     .doc = "This property defines the number of input to output value pairs used for interpolated "
            "LUT modes."},
    {.index = kInputValues,
     .name = "InputValues",
     .flags = kValueList,
     .count = 2,
     .min = 0,
     .level = kExpert,
     .doc = "This property contains the input values that shall be transformed to the "
            "corresponding output values specified in the OutputValues property. Values between "
            "two value pairs will be interpolated with the selected interpolation method."},
    {.index = kOutputValues,
     .name = "OutputValues",
     .flags = kValueList,
     .count = 2,
     .min = 0,
     .level = kExpert,
     .doc = "This property contains the output values for the corresponding input values specified "
            "in the InputValues property. Values between two value pairs will be interpolated with "
            "the selected interpolation method."},
    {.index = kDirectValues,
     .name = "DirectValues",
     .flags = kValueList,
     .min = 0,
     .level = kExpert,
     .doc = "When 'LUTMode' is set to 'Direct' this allows a 1:1 access to the LUT values"},
};

// `lut` indexes the array unchecked, so it must lie between 0 and kLutCount - 1. If kLutCount
// grows, a text has to be added here: the array would otherwise end in null pointers, which must
// not be appended to a string.
std::string GetLUTHelpText(int lut) {
  constexpr const char* kChannels[kLutCount] = {
      "GREY channel for MONO images or the GREEN channel of the RED-GREEN lines for bayer images",
      "RED channel for RGB or bayer images or the Y channel for YUV images",
      "GREEN channel for RGB images, the U channel for YUV images or the GREEN channel of the "
      "BLUE-GREEN lines for bayer images",
      "BLUE channel for RGB or bayer images or the V channel for YUV images"};
  return std::string("This LUT will be applied to the ") + kChannels[lut];
}

// `number` is the index of the entry, the suffix of its name and the choice of its help text: 2
// becomes "LUT-2" at index 2. The step derives the cache mark of a table from the same index, so
// the numbering must stay in step with LutCache.
void CreateLut(CComponentRef luts, EntryIndex number) {
  const std::string help = GetLUTHelpText(number);
  const CComponentRef lut = AddList(luts, {.index = number,
                                           .name = "LUT-" + std::to_string(number),
                                           .flags = kSetting,
                                           .capacity = lut_entry::kCount,
                                           .level = kExpert,
                                           .contentText = help,
                                           .doc = help});
  for (const DoubleProperty& property : kLutDoubles) AddProperty(lut, property);
  for (const IntProperty& property : kLutIntegers) AddProperty(lut, property);
  // Two inputs, to match the initial ValueCount and the count both lists are created with. No
  // handler runs for this, as the step attaches them later.
  lut.Child(kInputValues).WriteAllInts(std::array{0, 255});
  lut.Child(kOutputValues).WriteAllInts(std::array{255, 0});
  AddProperty(lut, StringProperty{.index = kFileName,
                                  .name = "FileName",
                                  .value = "",
                                  .level = kExpert,
                                  .representation = Representation::kFileName,
                                  .doc = "Selects the file name for import/export operations"});
}

// Sets the number of values and attribute 40 together, so that the two stay equal.
void Resize(CComponentRef values, int count) { values.SetValueCount(count).SetAttr40(count); }

// Fits one table to the mapping. Writing with kMaxValue changes the upper limit of an entry, not
// its value. ValueCount may rise to the length given to DirectValues, so a list of pairs cannot be
// asked to be longer than the direct table.
void SetLimits(CComponentRef lut, LutMapping mapping) {
  Resize(lut.EntryAt(kDirectValues), mapping.Length());
  for (const EntryIndex entry : {kGammaStartThreshold, kDirectValues, kOutputValues}) {
    lut.EntryAt(entry).WriteInt(mapping.MaxOutput(), kMaxValue);
  }
  lut.EntryAt(kValueCount).WriteInt(mapping.Length(), kMaxValue);
  lut.EntryAt(kInputValues).WriteInt(mapping.MaxInput(), kMaxValue);
}

bool HasLinearStart(CComponentRef lut) {
  return lut.EntryAt(kGammaMode).ReadAs<GammaMode>() == GammaMode::kLinearStart;
}

void ShowEntriesOfMode(CComponentRef lut, LutMode mode) {
  // An unknown mode leaves the entries as they are. Without this check it would hide the gamma,
  // pair and direct entries but show Import and FileName, since it differs from kGamma. The test
  // relies on kInterpolated being the smallest mode and kDirect the largest.
  if (mode < LutMode::kInterpolated || mode > LutMode::kDirect) return;
  const auto show = [&](std::initializer_list<EntryIndex> entries, bool shown) {
    for (const EntryIndex entry : entries) lut.EntryAt(entry).SetHidden(!shown);
  };
  show({kGamma, kGammaAlpha, kGammaMode}, mode == LutMode::kGamma);
  // Depends on two settings: returning to the gamma mode brings the threshold back only if
  // GammaMode is still LinearStart.
  show({kGammaStartThreshold}, mode == LutMode::kGamma && HasLinearStart(lut));
  show({kValueCount, kOutputValues, kInputValues}, mode == LutMode::kInterpolated);
  show({kDirectValues}, mode == LutMode::kDirect);
  show({kImport, kFileName}, mode != LutMode::kGamma);
}

}  // namespace

// Creates the entries without fitting them to each other: nothing is hidden and DirectValues has
// no length from the mapping until FollowLutOperation runs.
void CreateLutProperties(CComponentRef list) {
  list.SetAttr45(kExpert);
  AddProperty(list, SwitchProperty{.index = kEnable,
                                   .name = "LUTEnable",
                                   .dictionary = kOnOff,
                                   .level = kExpert,
                                   .doc = "Enables the filter"});
  for (const IntProperty& property : kOperationProperties) AddProperty(list, property);
  const CComponentRef luts =
      AddList(list, {.index = kLUTs,
                     .name = "LUTs",
                     .flags = kSetting,
                     .capacity = kLutCount,
                     .level = kExpert,
                     .doc = "Contains features that can be configured per LUT"});
  for (EntryIndex number = 0; number < kLutCount; ++number) CreateLut(luts, number);
}

// Can be repeated without further effect, as it depends on the present settings alone. LUTEnable
// is not among the entries it hides, so the filter can be switched on again.
void FollowLutOperation(CComponentRef settings) {
  const bool enabled = settings.EntryAt(kEnable).ReadBool();
  const LutOperation operation = LutOperation::Read(settings);
  // `used` tells whether the other settings give the entry a purpose. With the filter enabled and
  // LUTMode at Gamma, LUTInterpolationMode passes false and is hidden; with the filter disabled,
  // `used` no longer matters.
  const auto show = [&](EntryIndex entry, bool used = true) {
    settings.EntryAt(entry).SetHidden(!enabled || !used);
  };
  show(kMode);
  show(kInterpolationMode, operation.mode == LutMode::kInterpolated);
  show(kImplementation);
  show(kMappingHardware, !operation.inSoftware);
  show(kMappingSoftware, operation.inSoftware);
  show(kLUTs);
  for (const CComponentRef lut : settings.EntryAt(kLUTs).Entries()) {
    lut.SetHidden(!enabled);
    // Runs for a disabled filter too, so the tables already fit the mapping when it is enabled.
    // Contents() is passed because both functions find their entries with EntryAt, which starts
    // from inside the list.
    SetLimits(lut.Contents(), operation.mapping);
    ShowEntriesOfMode(lut.Contents(), operation.mode);
  }
}

void FollowGammaMode(CComponentRef lut) {
  lut.EntryAt(kGammaStartThreshold).SetHidden(!HasLinearStart(lut));
}

// Keeps both lists equally long, so that the values at one index form a pair. A ValueCount of 5
// gives five inputs and five outputs.
void FollowValueCount(CComponentRef lut) {
  const int count = lut.EntryAt(kValueCount).ReadInt();
  Resize(lut.EntryAt(kOutputValues), count);
  Resize(lut.EntryAt(kInputValues), count);
}

}  // namespace qx
