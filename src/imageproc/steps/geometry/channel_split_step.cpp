/*
 * Sets up the splitting of an image with several channels and tells the rest of the chain what
 * comes out. The split depends on the incoming format, so Prepare first lets the earlier steps
 * settle it, then configures the filter and replaces the delivered format by the resulting one.
 * QueryOutputFormatExecute does the matching change to the layout. The property handler shows just
 * those settings that matter for the current choice.
 */
#include "imageproc/steps/geometry/channel_split_step.h"

#include "runtime/property/walkers.h"

namespace qx {
namespace {

enum Entry : EntryIndex { kEnable, kMode, kChannelIndex, kDeinterlace };

// Prepare and PropertyChanged read these values back as ChannelSplitMode. An image of 640 x 480
// with three channels becomes 640 x 1440 in "Vertical" mode and 1920 x 480 in "Horizontal" mode,
// while "ExtractSingle" keeps 640 x 480.
constexpr DictEntry kModes[] = {{"Vertical", ChannelSplitMode::kVertical},
                                {"Horizontal", ChannelSplitMode::kHorizontal},
                                {"ExtractSingle", ChannelSplitMode::kExtractSingle}};

}  // namespace

CImageProcFuncChannelSplit::CImageProcFuncChannelSplit(CDriver& owner)
    : FilterStep(owner, "ChannelSplit") {
  const CComponentRef handler = CreateHandler<&CImageProcFuncChannelSplit::PropertyChanged>(
      "ChannelSplitPropertyChangedHandler@ii");
  const CComponentRef list = CreateStepList(
      processing_entry::kChannelSplit,
      "Features of this filter will allow to re-arrange pixel data of various multi-channel "
      "formats into a single channel buffer");
  AddProperty(list, SwitchProperty{.index = kEnable,
                                   .name = "ChannelSplitEnable",
                                   .dictionary = kOnOff,
                                   .doc = "Enables the filter",
                                   .onChange = handler});
  // Starts hidden, to match a switch that is off; the handler reveals it. The same handler is
  // attached here too, since the mode decides whether the channel index is shown.
  AddProperty(
      list,
      IntProperty{
          .index = kMode,
          .name = "ChannelSplitMode",
          .flags = kSetting | kHidden,
          .dictionary = kModes,
          .value = ChannelSplitMode::kVertical,
          .doc = "Defines the way the data will be re-arranged. In 'Vertical' mode the channels "
                 "will be re-arranged one after the other thus the resulting image will have the "
                 "same width but 'channel count' times more lines then the input image. In "
                 "'Horizontal' mode, the resulting image will have the same height but 'channel "
                 "count' times more pixels per line. In 'ExtractSingle' only one selectable "
                 "channel will be extracted and forwarded.",
          .onChange = handler});
  // The range is fixed at four channels, whatever format the image has. The value is passed to the
  // filter in the other modes as well.
  AddProperty(list, IntProperty{.index = kChannelIndex,
                                .name = "ChannelSplitChannelIndex",
                                .flags = kSetting | kHidden,
                                .min = 0,
                                .max = 3,
                                .value = 0,
                                .doc = "If 'ChannelSplitMode' is set to 'ExtractSingle' this "
                                       "property will define which channel shall be extracted."});
  AddProperty(list, SwitchProperty{
                        .index = kDeinterlace,
                        .name = "ChannelSplitDeinterlaceEnable",
                        .dictionary = kOnOff,
                        .doc = "Enables deinterlacing within this filter. If Active odd and even "
                               "lines within the image will also be split(for Bayer data every "
                               "2 lines will be considered to belong to one frame)"});
  // Has to follow the last AddProperty, so that the level reaches the whole list.
  SetLevelRecursive(list, FeatureLevel::kExpert);
}

int CImageProcFuncChannelSplit::Prepare(CProcHead& request) {
  CFltChannelSplit& filter = FilterOf(request);
  const CComponentRef settings = SettingsOf(request, processing_entry::kChannelSplit);
  const bool enabled = settings.KnownEntry(kEnable).ReadBool();
  // The accepted formats must be known before the earlier steps are prepared, whereas the set-up
  // below needs their result. That is why `enabled` is tested twice.
  if (enabled) AskForAcceptedFormats(request, filter);
  if (const int result = PreparePrevious(request)) return result;
  if (enabled) {
    // This is a reference into the negotiation. SetUp therefore has to get the incoming format
    // before the assignment below overwrites it with the outgoing one, which the steps behind will
    // see.
    TImageBufferPixelFormat& format = request.negotiation.deliveredFormat;
    filter.SetUp(format, {.mode = settings.KnownEntry(kMode).ReadAs<ChannelSplitMode>(),
                          .channelIndex = settings.KnownEntry(kChannelIndex).ReadInt(),
                          .deinterlace = settings.KnownEntry(kDeinterlace).ReadBool()});
    format = CFltChannelSplit::GetOutputPixelFormat(format);
  }
  Activate(request, filter, enabled);
  return kNoError;
}

int CImageProcFuncChannelSplit::QueryOutputFormatExecute(CProcHead& request) {
  // Called without a test for an active filter, so DescribeOutput itself has to leave the layout
  // alone when there is nothing to split.
  FilterOf(request).DescribeOutput(*request.layout);
  return QueryNext(request);
}

// Runs for a change of the switch or of the mode. Either one can be `changed`, so the values are
// fetched by index instead of from `changed` directly.
void CImageProcFuncChannelSplit::PropertyChanged(CComponentRef changed) {
  LoggingFailure(Log(), "qx::CImageProcFuncChannelSplit::PropertyChanged", [&] {
    const bool enabled = changed.EntryAt(kEnable).ReadBool();
    const bool extracts =
        changed.EntryAt(kMode).ReadAs<ChannelSplitMode>() == ChannelSplitMode::kExtractSingle;
    changed.EntryAt(kMode).SetHidden(!enabled);
    // The index needs both conditions: with the switch on and "Vertical" chosen it stays hidden,
    // and it appears once "ExtractSingle" is chosen.
    changed.EntryAt(kChannelIndex).SetHidden(!(enabled && extracts));
    changed.EntryAt(kDeinterlace).SetHidden(!enabled);
  });
}

}  // namespace qx
