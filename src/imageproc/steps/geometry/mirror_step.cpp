/*
 * Works out one mirror mode per channel and prepares the filter with them. The modes come from a
 * global property, from lists per channel, or from a deprecated property that still serves as a
 * fallback; ReadModes reduces the three sources to one array. Prepare treats an array without any
 * flip as a disabled step. The filters share the step's scratch layout, and the format of the
 * image stays what it was.
 */
#include "imageproc/steps/geometry/mirror_step.h"

#include "runtime/property/walkers.h"

namespace qx {
namespace {

enum Entry : EntryIndex { kOperationMode, kModeGlobal, kChannels };
enum ChannelEntry : EntryIndex { kChannelMode };

enum class OperationMode { kGlobal, kChannelBased };

// Follows the size of MirrorModes, but ForAllChannels names its three elements one by one and has
// to be adapted if that size changes.
constexpr int kChannelCount = std::tuple_size_v<MirrorModes>;

constexpr DictEntry kOperationModes[] = {{"Global", OperationMode::kGlobal},
                                         {"ChannelBased", OperationMode::kChannelBased}};
constexpr DictEntry kMirrorModes[] = {
    {"Off", kMirrorOff}, {"TopDown", kMirrorTopDown}, {"LeftRight", kMirrorLeftRight}};

// The modes combine as bits, so "TopDown" and "LeftRight" can be set together and the dictionary
// needs no entry for both.
CComponentRef CreateMirrorModeProperty(CComponentRef list, std::string_view name, EntryIndex index,
                                       std::string_view doc) {
  return AddProperty(list, IntProperty{.index = index,
                                       .name = name,
                                       .flags = kSetting | kCombinesAsBits,
                                       .dictionary = kMirrorModes,
                                       .value = kMirrorOff,
                                       .doc = doc});
}

void AddChannelLists(CComponentRef list) {
  const CComponentRef channels = AddList(
      list, {.index = kChannels,
             .name = "MirrorChannels",
             .flags = kSetting,
             .capacity = kChannelCount,
             .doc = "Contains features that can be configured per channel of the input image"});
  for (EntryIndex channel = 0; channel < kChannelCount; ++channel) {
    const std::string help = BuildChannelListHelpText(channel, false);
    const CComponentRef settings = AddList(channels, {.index = channel,
                                                      .name = "Channel-" + std::to_string(channel),
                                                      .flags = kSetting,
                                                      .capacity = 1,
                                                      .contentText = help,
                                                      .doc = help});
    CreateMirrorModeProperty(settings, "MirrorMode", kChannelMode,
                             "Defines the mirror mode to be applied to this channel of the image");
  }
}

// The mask drops bits that are no mirror direction, so the cast yields off, one direction or both.
MirrorMode ReadMode(CComponentRef property) {
  return static_cast<MirrorMode>(property.ReadInt() & kMirrorBoth);
}

MirrorModes ForAllChannels(MirrorMode mode) { return {mode, mode, mode}; }

bool FlipsAnything(const MirrorModes& modes) { return modes != ForAllChannels(kMirrorOff); }

}  // namespace

CImageProcFuncMirror::CImageProcFuncMirror(CDriver& owner)
    : FilterStep(owner, "Mirror", workingLayout_) {
  // Stays in the setting list itself, outside the "Mirror" list, and hidden. ReadModes still
  // evaluates it, so that settings which use it keep their effect.
  CreateMirrorModeProperty(GetSettingList(), "MirrorMode", processing_entry::kDeprecatedMirrorMode,
                           "This feature has been declared deprecated. Use the features grouped "
                           "under the list 'Mirror' instead")
      .SetHidden(true);
  const CComponentRef handler = CreateHandler<&CImageProcFuncMirror::MirrorOperationModeChanged>(
      "MirrorOperationModeHandler@ii");
  const CComponentRef list = CreateStepList(
      processing_entry::kMirror,
      "Features of this filter will allow to flip channels of an image vertically and/or "
      "horizontally");
  AddProperty(list, IntProperty{.index = kOperationMode,
                                .name = "MirrorOperationMode",
                                .dictionary = kOperationModes,
                                .value = OperationMode::kGlobal,
                                .doc = "When set to global, 'MirrorModeGlobal' will be applied to "
                                       "ALL channels of the image, when set to 'ChannelBased' each "
                                       "channel of the image get have a different mirror mode.",
                                .onChange = handler});
  CreateMirrorModeProperty(
      list, "MirrorModeGlobal", kModeGlobal,
      "Defines the global mirror mode to be applied to all channels of the image");
  AddChannelLists(list);
}

// The newer properties come first and the deprecated one fills in. With the global mode at its
// untouched "Off" and the deprecated one at "LeftRight", the three channels get "LeftRight". An
// operation mode that is neither of the two known ones leads to the deprecated property as well.
MirrorModes CImageProcFuncMirror::ReadModes(const CProcHead& request) {
  const CComponentRef settings = SettingsOf(request, processing_entry::kMirror);
  const auto operation = settings.KnownEntry(kOperationMode).ReadAs<OperationMode>();
  if (operation == OperationMode::kGlobal) {
    // An "Off" that somebody has written overrules the deprecated property too.
    const CComponentRef global = settings.KnownEntry(kModeGlobal);
    const MirrorMode mode = ReadMode(global);
    if (mode != kMirrorOff || !global.IsDefault()) return ForAllChannels(mode);
  } else if (operation == OperationMode::kChannelBased) {
    const CComponentRef channels = settings.KnownEntry(kChannels).Contents();
    MirrorModes modes;
    for (EntryIndex channel = 0; channel < kChannelCount; ++channel) {
      modes[channel] = ReadMode(channels.KnownEntry(channel).Contents().KnownEntry(kChannelMode));
    }
    // One flipped channel is enough: Off, LeftRight, Off is returned as it stands. If the channels
    // are all off, the deprecated property decides; unlike above, it makes no difference whether
    // they were written.
    if (FlipsAnything(modes)) return modes;
  }
  return ForAllChannels(
      ReadMode(request.ImageProcessing().KnownEntry(processing_entry::kDeprecatedMirrorMode)));
}

int CImageProcFuncMirror::Prepare(CProcHead& request) {
  CFltMirror& filter = FilterOf(request);
  const MirrorModes modes = ReadModes(request);
  const bool enabled = FlipsAnything(modes);
  // The earlier steps have to learn the accepted formats before they are prepared.
  if (enabled) AskForAcceptedFormats(request, filter);
  if (const int result = PreparePrevious(request)) return result;
  if (enabled) {
    // The layout needs the format the earlier steps have agreed on, which is not final until
    // PreparePrevious has returned. A failure there returns first, so nothing is allocated for it.
    filter.AllocateOwnLayout(request.negotiation.deliveredFormat);
    filter.SetModes(modes);
  }
  Activate(request, filter, enabled);
  return kNoError;
}

void CImageProcFuncMirror::MirrorOperationModeChanged(CComponentRef changed) {
  LoggingFailure(Log(), "qx::CImageProcFuncMirror::MirrorOperationModeChanged", [&] {
    const auto operation = changed.EntryAt(kOperationMode).ReadAs<OperationMode>();
    const bool global = operation == OperationMode::kGlobal;
    // An unknown value leaves the visibility as it is instead of being treated as "ChannelBased".
    if (!global && operation != OperationMode::kChannelBased) return;
    // The two calls get opposite values, so that the global mode and the channel lists take turns:
    // choosing "ChannelBased" hides the first and clears the flag on the second.
    SetComponentFlagRecursive(changed.EntryAt(kChannels), global);
    changed.EntryAt(kModeGlobal).SetHidden(!global);
  });
}

}  // namespace qx
