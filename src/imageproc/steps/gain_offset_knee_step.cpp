/*
 * Offers gains and offsets as properties and hands them to the filter of a request. The
 * constructor builds a list with a switch, a master offset and one sublist per channel; Prepare
 * reads the same tree back by the same indices, so both sides have to change together. The pixel
 * format is not altered, which is why nothing is done here after the earlier steps are prepared.
 */
#include "imageproc/steps/gain_offset_knee_step.h"

#include "runtime/property/walkers.h"

namespace qx {
namespace {

enum Entry : EntryIndex { kEnable, kMasterOffset, kChannels };
// kChannelEntryCount is the capacity of a channel's list, so a new entry belongs before it.
enum ChannelEntry : EntryIndex { kGain, kOffset, kChannelEntryCount };

// The count is the filter's own, so that the lists created, the lists read and the arrays of its
// settings cover the same channels.
constexpr EntryIndex kChannelCount = CFltGainOffsetKnee::kChannelCount;

// Used for the master offset and the channel offsets alike, so they share one range: from -100 %
// to 100 % in steps of 0.05, which makes 4000 steps.
void AddOffset(CComponentRef list, EntryIndex index, std::string_view name, std::string_view doc) {
  AddProperty(list, DoubleProperty{.index = index,
                                   .name = name,
                                   .format = "%.2f %%",
                                   .min = -100.0,
                                   .max = 100.0,
                                   .step = 0.05,
                                   .value = 0.0,
                                   .doc = doc});
}

void AddChannel(CComponentRef channels, EntryIndex channel) {
  const std::string help = BuildChannelListHelpText(channel, true);
  const CComponentRef list = AddList(channels, {.index = channel,
                                                .name = "Channel-" + std::to_string(channel),
                                                .flags = kSetting,
                                                .capacity = kChannelEntryCount,
                                                .contentText = help,
                                                .doc = help});
  // A step is one sixteenth: the default of 1.0 lies 16 steps above the minimum, and the maximum
  // of 10.0 lies 160 above it.
  AddProperty(list, DoubleProperty{.index = kGain,
                                   .name = "Gain",
                                   .format = "%.4f",
                                   .min = 0.0,
                                   .max = 10.0,
                                   .step = 0.0625,
                                   .value = 1.0});
  AddOffset(list, kOffset, "Offset_pc", {});
}

// Collects the values from the property tree, where the index of a list "Channel-i" is also the
// index into `gains` and `offsets_pc`. The offsets stay in percent; nothing is converted here.
CFltGainOffsetKnee::Settings ReadSettings(CComponentRef settings) {
  CFltGainOffsetKnee::Settings values;
  const CComponentRef channels = settings.EntryAt(kChannels).Contents();
  for (EntryIndex i = 0; i < kChannelCount; ++i) {
    const CComponentRef channel = channels.EntryAt(i).Contents();
    values.gains[i] = channel.EntryAt(kGain).ReadDouble();
    values.offsets_pc[i] = channel.EntryAt(kOffset).ReadDouble();
  }
  values.masterOffset_pc = settings.EntryAt(kMasterOffset).ReadDouble();
  return values;
}

}  // namespace

CImageProcFuncGainOffsetKnee::CImageProcFuncGainOffsetKnee(CDriver& owner)
    : FilterStep(owner, "GainOffsetKnee") {
  const CComponentRef handler =
      CreateHandler<&CImageProcFuncGainOffsetKnee::PropertyChanged>("GainOffsetKneePropHandler@ii");
  const CComponentRef list =
      CreateStepList(processing_entry::kGainOffsetKnee,
                     "Features of this filter will allow to apply different gains, offsets and "
                     "knee points to all channels of an image");
  AddProperty(list, SwitchProperty{.index = kEnable,
                                   .name = "GainOffsetKneeEnable",
                                   .dictionary = kOnOff,
                                   .doc = "Enables the filter",
                                   .onChange = handler});
  AddOffset(list, kMasterOffset, "GainOffsetKneeMasterOffset_pc",
            "Defines the master offset(in percent) of this filter");
  const CComponentRef channels = AddList(list, {.index = kChannels,
                                                .name = "GainOffsetKneeChannels",
                                                .flags = kSetting,
                                                .capacity = kChannelCount});
  for (EntryIndex channel = 0; channel < kChannelCount; ++channel) AddChannel(channels, channel);
  // This comes last because it works on the entries that exist by then; a property added after it
  // would not get the expert level.
  SetLevelRecursive(list, FeatureLevel::kExpert);
}

int CImageProcFuncGainOffsetKnee::Prepare(CProcHead& request) {
  CFltGainOffsetKnee& filter = FilterOf(request);
  const CComponentRef settings = SettingsOf(request, processing_entry::kGainOffsetKnee);
  const bool enabled = settings.KnownEntry(kEnable).ReadBool();
  // With the switch off the values are not read, and the filter keeps its former settings while it
  // is inactive.
  if (enabled) {
    AskForAcceptedFormats(request, filter);
    filter.SetSettings(ReadSettings(settings));
  }
  // Neither the settings nor the activation depends on the delivered format, so both can precede
  // PreparePrevious. The request for accepted formats has to precede it, as the earlier steps act
  // on it.
  Activate(request, filter, enabled);
  return PreparePrevious(request);
}

void CImageProcFuncGainOffsetKnee::PropertyChanged(CComponentRef changed) {
  LoggingFailure(Log(), "qx::CImageProcFuncGainOffsetKnee::PropertyChanged", [&] {
    // The walk starts at the entry behind the switch, so that the switch itself is left out and
    // can be turned on again.
    SetSiblingFlagRecursive(changed.EntryAt(kMasterOffset), !changed.EntryAt(kEnable).ReadBool());
  });
}

}  // namespace qx
