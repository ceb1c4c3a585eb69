/*
 * Runs the analog colour boards, which take composite, Y/C or RGB video, or several grey channels
 * at once. The properties come first: when a description or setting changes, the offered outputs,
 * the shown controls and the number of gain and offset levels follow it. For a request, the
 * camera's Prepare stores the selected VideoInput in the record, and the later steps derive
 * formats, amplifier selectors and widths from it. ApplyRequestSettings then programs the board,
 * with the Programmed members as memory of earlier values.
 */
#include "grabber/boards/analog/rgb_board.h"

#include <algorithm>

#include "grabber/boards/analog/rgb_board_cameras.h"
#include "runtime/property/scopes.h"

namespace qx {
namespace {

using namespace camera_entry;
using CRGBData = CRGBG4Func::CRGBData;

constexpr const char* kOutputs[] = {"GP-OUT0(J9.19)",  "GP-OUT1(J9.20)",  "GP-OUT2(J9.25)",
                                    "GP-OUT0(J11.19)", "GP-OUT1(J11.20)", "GP-OUT2(J11.25)"};
constexpr const char* kInputs[] = {"GP-IN(J9.11)", "GP-IN(J11.11)"};
constexpr SyncOutputsSpec kSyncOutputs = {.handlerName = "OKRANRGBSyncOutHandler@ii",
                                          .vdName = "VD-OUT(J9.24/J11.24)",
                                          .hdName = "HD-OUT(J9.26/J11.26)",
                                          .flags = kSetting,
                                          .canInterlace = true};

constexpr DictEntry kScanClocks[] = {{"Auto", ScanClock::kAuto},
                                     {"Analogue", ScanClock::kAnalogue},
                                     {"Digital", ScanClock::kDigital}};

// A control of the colour decoder: a register from 0 to 255, set in per cent of the way from its
// neutral value to either end.
struct PictureControl {
  int RegisterValue(int percent) const {
    constexpr int kMaximum = 255;
    // Each side of neutral has its own scale, so that -100 reaches 0 and 100 reaches 255. For a
    // neutral value of 71, 50 per cent gives 71 + 184 * 50 / 100 = 163, and -50 gives 71 - 35 =
    // 36, as the integer division drops the half.
    return neutral + (percent < 0 ? neutral : kMaximum - neutral) * percent / 100;
  }

  EntryIndex index;
  const char* name;
  SdkVideoControl control;
  int neutral;
};

// The order of the rows is shared: row i belongs to pictureControls_pc[i] in the record and to
// pictureControls_[i] in the board. The numbers 16 to 19 are the properties' places in the
// setting's "Camera".
constexpr PictureControl kPictureControls[CRGBG4Func::kPictureControlCount] = {
    {16, "Luminance_pc", SdkVideoControl::kLuminance, 128},
    {17, "Saturation_pc", SdkVideoControl::kSaturation, 64},
    {18, "Hue_pc", SdkVideoControl::kHue, 0},
    {19, "Contrast_pc", SdkVideoControl::kContrast, 71},
};

SdkCameraCode VideoFormatOf(const CRGBData& data) {
  // By VideoStandard, which its dictionary bounds.
  constexpr SdkCameraCode kComposite[] = {kSdkVideoCcir, kSdkVideoRs170, kSdkVideoPal,
                                          kSdkVideoNtsc};
  // RGB has one code for all standards, and Y/C separates only NTSC from the rest. Composite and
  // grey inputs go through the table, whose order must be that of VideoStandard.
  if (data.input->mode == VideoMode::kRgb) return kSdkVideoRgb;
  if (data.input->mode == VideoMode::kYC) {
    return data.videoStandard == VideoStandard::kNtsc ? kSdkVideoYcNtsc : kSdkVideoYcPal;
  }
  return kComposite[static_cast<int>(data.videoStandard)];
}

// The amplifier of a gain or offset: a colour of the selected input, or one of its neighbours.
std::uint16_t SelectorOf(const CRGBData& data, int level) {
  constexpr int kColours[] = {kSdkSelectRed, kSdkSelectGreen, kSdkSelectBlue};
  const int input = data.videoChannel + 1;
  // For RGB the input stays the same and the level picks the colour, so level may be 0 to 2.
  // Otherwise each level is an input of its own: channel 0 with level 2 addresses input 3.
  return static_cast<std::uint16_t>(data.input->mode == VideoMode::kRgb ? input | kColours[level]
                                                                        : input + level);
}

// For "PixelFormat" "Auto".
TImageBufferPixelFormat ChooseTransferFormat(const CProcHead& request, const CRGBData& data) {
  // A wish that yields no preferred format falls back to Mono8. Without a wish, colour is
  // transferred only if the input carries it under the record's standard.
  if (!HasNoFormatWish(request)) return FirstPreferredFormat(request).value_or(ibpfMono8);
  return data.input->CarriesColour(data.videoStandard) ? ibpfRGBx888Packed : ibpfMono8;
}

// The colour decoder has its own controls, and bypasses the amplifiers.
void ShowControls(CComponentRef camera, bool decodesColour) {
  for (const PictureControl& control : kPictureControls) {
    camera.Child(control.index).SetHidden(!decodesColour);
  }
  camera.Child(kGain).SetHidden(decodesColour);
  camera.Child(kOffset).SetHidden(decodesColour);
}

}  // namespace

CRGBG4Func::CRGBG4Func(CDriver& owner, CQxSDK& sdk)
    : AnalogBoard(owner, "qx::CRGBG4Func", sdk),
      isOkran_(sdk.GetBoardType() == BoardType::kOkranRgb) {
  Logging("CreateBase", [&] { CreateFeatures(); });
  // Only the model with the decoder ties a colour standard to one scan rate, so the check is
  // switched on for it alone.
  AddCamera<CRGBStdGreyCamera>(/*scanStandardCheck=*/isOkran_);
  AddCamera<CRGBNonStdGreyCamera>();
  CreateCameraDescriptions();
  CreateConnector(CameraOutputChoices(isOkran_));
  CreateIOSubSystem(kOutputs, kInputs, kSyncOutputs);
}

void CRGBG4Func::CreateFeatures() {
  const CComponentRef list =
      CreateBase({.maxScanRate_kHz = 40000, .maxWidth = 8192, .defaultWidth = 720});
  UpdatePixelFormatDict({ibpfMono8, ibpfYUV422_UYVYPacked, ibpfRGBx888Packed, ibpfRGB888Packed});
  constexpr ComponentFlags kLevelFlags = kSetting | kGrowable | kHostHint;
  // std::tuple_size_v of a std::array is its length, so the properties can grow to as many values
  // as the record holds, which is four.
  constexpr int kLevelCount = std::tuple_size_v<Levels<int>>;
  AddProperty(list, DoubleProperty{.index = kGain,
                                   .name = "Gain_dB",
                                   .flags = kLevelFlags,
                                   .count = kLevelCount,
                                   .format = "%0.2f dB",
                                   .min = -5.0,
                                   .max = 10.0,
                                   .step = 0.25,
                                   .value = 0.0,
                                   .doc = kGainDoc});
  AddProperty(list, IntProperty{.index = kOffset,
                                .name = "Offset_mV",
                                .flags = kLevelFlags,
                                .count = kLevelCount,
                                .format = "%d",
                                .min = -625,
                                .max = 625,
                                .step = 1,
                                .value = 0,
                                .level = FeatureLevel::kExpert});
  for (const PictureControl& control : kPictureControls) {
    // Created hidden. ShowControls reveals them for a colour standard, and UpdateSetting calls it
    // on one model only, so on the other they stay hidden.
    AddProperty(list, IntProperty{.index = control.index,
                                  .name = control.name,
                                  .flags = kSetting | kHidden,
                                  .format = "%d %%",
                                  .min = -100,
                                  .max = 100,
                                  .step = 1,
                                  .value = 0});
  }
  AddProperty(list, IntProperty{.index = kScanClock,
                                .name = "ScanClock",
                                .dictionary = kScanClocks,
                                .value = ScanClock::kAuto,
                                .level = FeatureLevel::kExpert});
}

// ---- Following the properties ----

const char* CRGBG4Func::InitFailureWording() const {
  return "%s(%d): failed (exception: %s(%d))\n";
}

void CRGBG4Func::UpdateSetting(CComponentRef description, CComponentRef setting) {
  Logging("UpdateSetting", [&] {
    OfferCameraOutputs(description, setting);
    AnalogBoard::UpdateSetting(description, setting);
    // The other model has no decoder, and its gain and offset are left as they are.
    if (!isOkran_) return;
    const auto standard = description.Child(analog_entry::kVideoStandard).ReadAs<VideoStandard>();
    ShowControls(setting.Child(setting_entry::kCamera), IsColourStandard(standard));
  });
}

void CRGBG4Func::OfferCameraOutputs(CComponentRef description, CComponentRef setting) const {
  const CComponentRef used =
      setting.Child(setting_entry::kConnector).Child(connector_entry::kCameraOutputUsed);
  const std::vector<int> outputs = description.Child(description_entry::kVideoOutput).ReadAllInts();
  const CAttributeScope rebuilding(used);
  // Read before the dictionary is replaced, which may change the value. The old choice is put back
  // if the new dictionary still knows it; otherwise the value that SetDictionary left stands.
  const int chosen = used.ReadInt();
  SetDictionary(used, CameraOutputChoices(isOkran_, outputs));
  // A needless write would stop a derived setting from following its base.
  if (used.ReadInt() != chosen && used.IsValidInt(chosen)) used.WriteInt(chosen);
}

// Besides the pins, this adapts gain and offset to the connector's output, so that each has one
// value per colour or channel of the selected input. PrepareCapture copes with the moment before
// this has run.
void CRGBG4Func::SetVisibleConnectorProperties(CComponentRef connector) {
  const CaptureLists lists = ListsOf(connector.Parent());
  const VideoInput& input = SelectedVideoInput(lists);
  ShowPin(connector, PinsOf(input, isOkran_));
  for (const EntryIndex levels : {kOffset, kGain}) {
    lists.camera.EntryAt(levels).SetValueCount(input.LevelCount()).SetAttr40(input.LevelCount());
  }
}

void CRGBG4Func::ProgramSyncOutputs(const SyncPulses& pulses) {
  const SdkKernel kernel = sdk_.Kernel();
  // An empty timing stops the generator, and the mode property keeps its last value.
  if (pulses.mode == SyncOutMode::kOff) {
    kernel.SetSyncTiming({});
    return;
  }
  const bool interlaced = pulses.mode == SyncOutMode::kInterlaced;
  const int lines = pulses.Lines();
  // For 625 lines an interlaced signal gets 625 / 2 = 312. A progressive one with 2.5 low lines
  // gets 625 - 2.5 + 1 = 623.5, cut to 623.
  pulses.Generate(kernel,
                  interlaced ? lines / 2 : static_cast<int>(lines - pulses.VdLowLines() + 1.0));
  // This property selects interlaced output and is no on/off switch, hence "0" for a progressive
  // signal.
  kernel.SetProperty(kSdkNodeRgbSyncOutMode, interlaced ? "1" : "0");
  kernel.Update();
}

// ---- Requests ----

CRGBG4Func::CaptureImage CRGBG4Func::PrepareCapture(CProcHead& request, CGrabberData& record,
                                                    const CaptureLists& lists) {
  auto& data = static_cast<CRGBData&>(record);
  // The unused levels have to be 0 and not left over, because ApplyLevels compares whole arrays: a
  // stale value would make equal settings look different.
  data.gains_dB = {};
  data.offsets_mV = {};
  // Another thread may have changed the output, and the connector's handler not yet the number of
  // levels: the levels that are missing are 0.
  const CComponentRef gains = lists.camera.EntryAt(kGain);
  const CComponentRef offsets = lists.camera.EntryAt(kOffset);
  // The input was stored by the camera's Prepare, which therefore has to run first. Its level
  // count must not exceed the four places of the arrays.
  const int levels = data.input->LevelCount();
  for (int i = 0; i < std::min(levels, gains.ValueCount()); ++i) {
    data.gains_dB[i] = gains.ReadDouble(i);
  }
  for (int i = 0; i < std::min(levels, offsets.ValueCount()); ++i) {
    data.offsets_mV[i] = offsets.ReadInt(i);
  }
  // The info has room for one gain, so that of the first colour or channel is reported.
  request.info.gain_dB = data.gains_dB[0];
  for (int i = 0; i < kPictureControlCount; ++i) {
    data.pictureControls_pc[i] = lists.camera.EntryAt(kPictureControls[i].index).ReadInt();
  }

  // The board stores several channels only as grey, whatever is asked for.
  const int channels = data.input->channelCount;
  auto format = ExplicitTransferFormat(request, lists);
  if (channels > 1) format = ibpfMono8;
  // The channels lie side by side in a line: four of 768 pixels make an image 3072 wide.
  return {format ? *format : ChooseTransferFormat(request, data),
          SaturatedInt(static_cast<double>(channels) * data.snap.sourceWidth),
          data.snap.sourceHeight};
}

TRequestResult CRGBG4Func::ApplyRequestSettings(const CGrabberData& record) {
  const auto& data = static_cast<const CRGBData&>(record);
  // The key holds the standard and the mode, from which VideoFormatOf derives its code, and the
  // two edges. As "&=" does not short-circuit, a refused step does not keep the later ones from
  // running.
  bool accepted =
      Apply(videoFormat_, {data.videoStandard, data.input->mode, data.hdOutput, data.vdOutput},
            [&] { ChangeVideoFormat(VideoFormatOf(data), data); });
  accepted &= ApplyTiming(data);
  accepted &= ApplyVideoChannel(data.videoChannel);
  accepted &= Apply(syncSource_, data.syncSource, [&] {
    sdk_.Device()->SetSyncSource(static_cast<std::uint16_t>(data.syncSource));
  });
  accepted &= ApplyLevels(data);
  accepted &= ApplyTrigger(data.trigger);
  accepted &= ApplyOutputFormat(data);
  accepted &= ApplyPictureControls(data);
  return accepted ? TRequestResult::kOK : TRequestResult::kError;
}

bool CRGBG4Func::ApplyLevels(const CRGBData& data) {
  SdkDevice& device = *sdk_.Device();
  const int count = data.input->LevelCount();
  // The key holds the input and the channel besides the gains, since SelectorOf builds the
  // amplifier's address from both. One changed level writes all levels of the input again.
  const bool gains = Apply(gains_, {data.input, data.videoChannel, data.gains_dB}, [&] {
    for (int i = 0; i < count; ++i) device.SetGain(SelectorOf(data, i), GainWord(data.gains_dB[i]));
  });
  const bool offsets = Apply(offsets_, {data.input, data.offsets_mV}, [&] {
    for (int i = 0; i < count; ++i) {
      // A negative offset is sent modulo 65536: -625 mV becomes 64911.
      device.SetOffset(SelectorOf(data, i) | kSdkSelectMillivolts,
                       static_cast<std::uint16_t>(data.offsets_mV[i]));
    }
  });
  // Both results are already there, so a refused gain has not kept the offsets from being written.
  return gains && offsets;
}

bool CRGBG4Func::ApplyOutputFormat(const CRGBData& data) {
  constexpr SdkOutputFormat kFromTwoChannels[] = {SdkOutputFormat::kTwoGreyChannels,
                                                  SdkOutputFormat::kThreeGreyChannels,
                                                  SdkOutputFormat::kFourGreyChannels};
  const TImageBufferPixelFormat format = data.captureLayout.Format();
  const int channels = data.input->channelCount;
  // Channel count and format are compared together, because a change from one channel to several
  // may leave the format at Mono8 and still need another output mode. The video format and the
  // scan rate are set again before the output format.
  return outputFormat_.Apply({format, channels}, [&] {
    SetVideoFormat(VideoFormatOf(data), data);
    SetScanRate(data);
    if (channels == 1) return sdk_.SetPixelFormat(format);
    // The table starts at two channels: 2 takes entry 0 and 4 takes entry 2. The count must
    // therefore be 1 to 4.
    sdk_.Device()->SetOutputFormat(kFromTwoChannels[channels - 2]);
    return sdk_.Accepted();
  });
}

bool CRGBG4Func::ApplyPictureControls(const CRGBData& data) {
  bool accepted = true;
  for (int i = 0; i < kPictureControlCount; ++i) {
    const int percent = data.pictureControls_pc[i];
    // The per cent value is what is remembered; the register value is computed only for a write.
    accepted &= Apply(pictureControls_[i], percent, [&] {
      sdk_.Device()->SetVideoControl(kPictureControls[i].control,
                                     kPictureControls[i].RegisterValue(percent));
    });
  }
  return accepted;
}

}  // namespace qx
