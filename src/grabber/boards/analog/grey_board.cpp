/*
 * Runs the monochrome analog boards, two models of which share one class and differ by a table of
 * limits, pin names and signal delay. The constructor picks the table, then builds the properties,
 * cameras, connector and outputs from it. For a request, a camera's Prepare fills the record with
 * timing and snap, and PrepareCapture adds the levels and the transfer format.
 * ApplyRequestSettings later programs the board from that record, and the Programmed members
 * remember what was set before.
 */
#include "grabber/boards/analog/grey_board.h"

#include <algorithm>

#include "grabber/cameras/non_standard_video_camera.h"

namespace qx {

// What distinguishes one model from the other as plain data. Code that needs more than a different
// number or name asks isOkran_ instead.
struct CGGFunc::Model {
  int maxScanRate_kHz;
  int maxOffset_mV;
  // Converts the property's millivolts to the units of SetOffset: the largest offset is 300 * 1 =
  // 300 steps on one model and 255 * 8 = 2040 on the other.
  int offsetStepsPerMillivolt;
  // Negative in both tables, so VideoShift::OfDelay yields a shift towards earlier samples.
  double signalDelay_s;
  const char* pins[4];
  const char* outputs[3];
  const char* inputs[1];
  const char* vdOut;
  const char* hdOut;
};

namespace {

using namespace camera_entry;

// Both tables are constants with static storage, which lets the board keep a mere reference to one
// of them.
constexpr CGGFunc::Model kOkran = {
    .maxScanRate_kHz = 40000,
    .maxOffset_mV = 300,
    .offsetStepsPerMillivolt = 1,
    .signalDelay_s = -1.4e-7,
    .pins = {"V1(J11.2)", "V2(J11.3)", "V3(J11.4)", "V4(J11.5)"},
    .outputs = {"GP-OUT0(J11.19)", "GP-OUT1(J11.20)", "GP-OUT2(J11.25)"},
    .inputs = {"GP-IN(J11.11)"},
    .vdOut = "VD-OUT(J11.24)",
    .hdOut = "HD-OUT(J11.26)"};
constexpr CGGFunc::Model kPelor = {
    .maxScanRate_kHz = 29000,
    .maxOffset_mV = 255,
    .offsetStepsPerMillivolt = 8,
    .signalDelay_s = -3.4e-7,
    .pins = {"V1(J1.2||J2.4)", "V2(J1.3)", "V3(J1.4)", "V4(J1.5)"},
    .outputs = {"GP-OUT0(J1.19/J2.11)", "GP-OUT1(J1.20)", "GP-OUT2(J1.25)"},
    .inputs = {"GP-IN(J1.11)"},
    .vdOut = "VD-OUT(J1.24/J2.7)",
    .hdOut = "HD-OUT(J1.26/J2.6)"};

// The default capture in either format: Mono10 takes two bytes a pixel.
constexpr int kPoolBlockBytes = 768 * 576 * 2;

constexpr DictEntry kCameraOutputs[] = {{"Auto", CameraOutput::kAuto},
                                        {"Composite", CameraOutput::kComposite}};
constexpr DictEntry kScanClocks[] = {{"Auto", ScanClock::kAuto}, {"Digital", ScanClock::kDigital}};
// Kept apart from the common clocks because CreateFeatures adds it for one model only.
constexpr DictEntry kAnalogueClock[] = {{"Analogue", ScanClock::kAnalogue}};

// The board's two camera classes differ only in how their timing is read.
template <typename Base, auto kReadVideo, const char* kFunction>
class GreyBoardCamera final : public Base {
 public:
  // The delay comes from the model's table, so one class serves both models.
  GreyBoardCamera(const CCameraContainer& container, double signalDelay_s)
      : Base(container), signalDelay_s_(signalDelay_s) {}

  CameraFormat GetFormat(const CaptureLists&) const override { return CameraFormat::kMono; }

  int Prepare(CGrabberData& record, const CaptureLists& lists) const override {
    // GuardPreparation is reached through "this" because Base is a template parameter, and an
    // unqualified name would not be looked up in it.
    return this->GuardPreparation(kFunction, [&] {
      // The shift depends on the description's scan rate, so it is worked out anew for each
      // preparation.
      const VideoShift shift = VideoShift::OfDelay(signalDelay_s_, lists.description);
      (static_cast<AnalogData&>(record).*kReadVideo)(lists, shift);
      return kNoError;
    });
  }

 private:
  const double signalDelay_s_;
};

// Named arrays, since a string literal cannot be a template argument for a "const char*"
// parameter.
constexpr char kStandardPrepare[] = "qx::CGGStdGreyCamera::Prepare";
constexpr char kNonStandardPrepare[] = "qx::CGGNonStdGreyCamera::Prepare";
using CGGStdGreyCamera =
    GreyBoardCamera<CGreyStandardCamera, &AnalogData::ReadStandardVideo, kStandardPrepare>;
using CGGNonStdGreyCamera =
    GreyBoardCamera<CGreyNonStandardCamera, &AnalogData::ReadNonStandardVideo, kNonStandardPrepare>;

// For "PixelFormat" "Auto": ten bits, unless the steps cannot take them or would drop them.
TImageBufferPixelFormat ChooseTransferFormat(const CProcHead& request) {
  constexpr TImageBufferPixelFormat kDeepFormats[] = {ibpfMono10, ibpfMono12, ibpfMono14,
                                                      ibpfMono16};
  const FormatNegotiation& negotiation = request.negotiation;
  // Without a format wish it is enough that Mono10 is among the preferred formats. With one,
  // Mono10 must come first and the destination must hold at least ten bits: Mono10 first with a
  // Mono8 destination is transferred as Mono8.
  const bool tenBits =
      HasNoFormatWish(request)
          ? std::ranges::count(negotiation.preferredFormats, ibpfMono10) > 0
          : FirstPreferredFormat(request) == ibpfMono10 &&
                std::ranges::count(kDeepFormats, negotiation.destinationFormat) > 0;
  return tenBits ? ibpfMono10 : ibpfMono8;
}

}  // namespace

// The features are created first, then the two cameras with the model's delay, then what hangs on
// the connector. The initialiser of model_ reads isOkran_, which works because that member is
// declared before it.
CGGFunc::CGGFunc(CDriver& owner, CQxSDK& sdk)
    : AnalogBoard(owner, "qx::CGGFunc", sdk),
      isOkran_(sdk.GetBoardType() == BoardType::kOkranGrey),
      model_(isOkran_ ? kOkran : kPelor) {
  Logging("CreateBase", [&] { CreateFeatures(); });
  AddCamera<CGGStdGreyCamera>(model_.signalDelay_s);
  AddCamera<CGGNonStdGreyCamera>(model_.signalDelay_s);
  CreateCameraDescriptions();
  CreateConnector(kCameraOutputs);
  CreateIOSubSystem(model_.outputs, model_.inputs,
                    {.handlerName = "OKRANG1SyncOutHandler@ii",
                     .vdName = model_.vdOut,
                     .hdName = model_.hdOut,
                     .flags = kReadWrite,
                     .canInterlace = false});
}

void CGGFunc::CreateFeatures() {
  const CComponentRef list = CreateBase(
      {.maxScanRate_kHz = model_.maxScanRate_kHz, .maxWidth = 4096, .defaultWidth = 768});
  UpdatePixelFormatDict({ibpfMono8, ibpfMono10});
  AddProperty(list, DoubleProperty{.index = kGain,
                                   .name = "Gain_dB",
                                   .flags = kReadWrite,
                                   .format = "%0.2f dB",
                                   .min = -12.0,
                                   .max = 12.0,
                                   .step = 0.25,
                                   .value = 0.0,
                                   .doc = kGainDoc});
  AddProperty(list, IntProperty{.index = kScanClock,
                                .name = "ScanClock",
                                .dictionary = kScanClocks,
                                .value = ScanClock::kAuto});
  // Extends the dictionary of the property added just above, so it has to follow that call. The
  // other model offers just "Auto" and "Digital".
  if (isOkran_) AddDictionary(list.Child(kScanClock), kAnalogueClock);
  // The range is the model's, 300 or 255 mV either way, which keeps the scaled value well inside
  // 16 bits.
  AddProperty(list, IntProperty{.index = kOffset,
                                .name = "Offset_mV",
                                .format = "%d",
                                .min = -model_.maxOffset_mV,
                                .max = model_.maxOffset_mV,
                                .step = 1,
                                .value = 0,
                                .level = FeatureLevel::kExpert});
}

void CGGFunc::InitBoard() {
  AnalogBoard::InitBoard();
  // 768 * 576 * 2 makes blocks of 884736 bytes.
  Owner().SetPoolBlockSize(kPoolBlockBytes);
}

void CGGFunc::SetVisibleConnectorProperties(CComponentRef connector) {
  ShowPin(connector, model_.pins);
}

// Relies on the camera's Prepare having filled in the snap, whose width and height are returned
// here. The gain goes into the record for the board and into the request's info for the caller.
CGGFunc::CaptureImage CGGFunc::PrepareCapture(CProcHead& request, CGrabberData& record,
                                              const CaptureLists& lists) {
  auto& data = static_cast<CGGData&>(record);
  data.gain_dB = lists.camera.EntryAt(kGain).ReadDouble();
  data.offset_mV = lists.camera.EntryAt(kOffset).ReadInt();
  request.info.gain_dB = data.gain_dB;
  const auto format = ExplicitTransferFormat(request, lists);
  // An explicit "PixelFormat" wins; the automatic choice is made when there is none.
  return {format ? *format : ChooseTransferFormat(request), data.snap.sourceWidth,
          data.snap.sourceHeight};
}

TRequestResult CGGFunc::ApplyRequestSettings(const CGrabberData& record) {
  const auto& data = static_cast<const CGGData&>(record);
  // The steps are joined with "&=", which does not short-circuit: after a refused value the
  // remaining ones are still programmed, and the request reports the error at the end. The format
  // code here is constant, so the pair of edges decides whether ChangeVideoFormat is due.
  bool accepted = Apply(syncEdges_, {data.hdOutput, data.vdOutput},
                        [&] { ChangeVideoFormat(kSdkVideoCcir, data); });
  accepted &= ApplyTiming(data);
  accepted &= ApplyTrigger(data.trigger);
  accepted &= ApplyVideoChannel(data.videoChannel);
  // Every input keeps its own levels: selecting another one does not carry these over.
  const int input = data.videoChannel + 1;
  accepted &= gain_.Apply(data.gain_dB, [&] { return sdk_.SetGain(data.gain_dB, input); });
  accepted &= Apply(offset_, data.offset_mV, [&] {
    // The SDK takes an unsigned word, so a negative offset is sent modulo 65536: -10 mV at 8 steps
    // each is -80, which becomes 65456.
    sdk_.Device()->SetOffset(
        static_cast<std::uint16_t>(input | kSdkSelectMillivolts),
        static_cast<std::uint16_t>(data.offset_mV * model_.offsetStepsPerMillivolt));
  });
  accepted &= ApplyPixelFormat(data.captureLayout.Format());
  return accepted ? TRequestResult::kOK : TRequestResult::kError;
}

// The OKRAN's generator counts the low lines of the VD pulse, and is stopped by an empty timing.
// The qxPELOR's counts the high lines, and has a switch.
void CGGFunc::ProgramSyncOutputs(const SyncPulses& pulses) {
  const SdkKernel kernel = sdk_.Kernel();
  const bool on = pulses.mode != SyncOutMode::kOff;
  if (isOkran_) {
    // The cast drops half lines: a pulse of 2.5 low lines counts as 2.
    if (on) return pulses.Generate(kernel, static_cast<int>(pulses.VdLowLines()));
    kernel.SetSyncTiming({});
    return;
  }
  // With 625 lines, 2.5 of them low, the count is 622.5 and is cut to 622. When the outputs are
  // off no timing is generated, but the properties below are still written, since the switch is
  // one of them.
  if (on) pulses.Generate(kernel, static_cast<int>(pulses.Lines() - pulses.VdLowLines()));
  kernel.SetProperty(kSdkNodeGreyGpoEnable, "0");
  kernel.SetProperty(kSdkNodeGreySyncOutMode, on ? "1" : "0");
  kernel.Update();
}

}  // namespace qx
