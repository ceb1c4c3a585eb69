/*
 * Drives the CameraLink boards in two stages. While a request is prepared, the camera class and
 * then PrepareCapture copy what it needs from the property lists into a CCLData record and work
 * out the image size. Later ApplyRequestSettings programs the device from that record alone and
 * remembers what it has set, so that later requests write only changes. Apart from this, the
 * property handlers fit the connector choices to the camera description and set the serial port at
 * once, which is why the last baud rate is shared between threads.
 */
#include "grabber/boards/camera_link_board.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "grabber/boards/camera_link_io.h"
#include "grabber/cameras/camera_link_camera.h"
#include "runtime/property/scopes.h"

namespace qx {
namespace {

// In "Camera".
enum BoardEntry : EntryIndex { kSerialPortBaudRate = 10, kLineCounter = 20 };

// The order matters: a board with a single connector shows only the first of these.
constexpr const char* kBasePins[] = {"Base1(J1)", "Base2(J3)"};
constexpr const char* kMediumPins[] = {"Medium(J1,J3)"};
constexpr const char* kOneConnectorOutputs[] = {"CC1(J1)", "CC2(J1)", "CC3(J1)", "CC4(J1)",
                                                "Trigger-Out(J8.2/J8.3)"};
// CameraLinkIO relies on this order: the control lines come connector by connector, and the
// trigger output is last.
constexpr const char* kTwoConnectorOutputs[] = {"CC1(J1)", "CC2(J1)", "CC3(J1)",
                                                "CC4(J1)", "CC1(J3)", "CC2(J3)",
                                                "CC3(J3)", "CC4(J3)", "Trigger-Out(J8.2/J8.3)"};
constexpr const char* kInputs[] = {"Trigger-In(J8.4/J8.5)", "Sync-In(J8.6/J8.7)"};

constexpr DictEntry kAutoOutput{"Auto", CameraOutput::kAuto};
constexpr DictEntry kBaseOutput{"Base", CameraOutput::kBase};
constexpr DictEntry kMediumOutput{"Medium", CameraOutput::kMedium};
constexpr DictEntry kCameraOutputs[] = {kAutoOutput, kBaseOutput, kMediumOutput};
constexpr DictEntry kStartStopModes[] = {
    {"StartOnRisingStopOnFallingEdge", TriggerMode::kStartOnRisingStopOnFallingEdge},
    {"StartOnFallingStopOnRisingEdge", TriggerMode::kStartOnFallingStopOnRisingEdge}};
constexpr DictEntry kBaudRates[] = {{"9600", 9600},     {"19200", 19200},   {"38400", 38400},
                                    {"57600", 57600},   {"115200", 115200}, {"230400", 230400},
                                    {"460800", 460800}, {"921600", 921600}};

struct Taps {
  int pixelsPerCycle;
  int bitsPerPixel;
  SdkCameraCode code;
  bool needsSecondConnector = false;
};

// Rows marked true carry more than the 24 data bits per cycle of a Base connection: 2 x 14 is 28,
// while 3 x 8 just fits. A combination without a row is refused by SetTaps.
constexpr Taps kTaps[] = {
    {1, 8, kSdkTaps1x8},         {1, 10, kSdkTaps1x10},       {1, 12, kSdkTaps1x12},
    {1, 14, kSdkTaps1x14},       {1, 16, kSdkTaps1x16},       {1, 24, kSdkTaps1x24},
    {1, 30, kSdkTaps1x30, true}, {2, 8, kSdkTaps2x8},         {2, 10, kSdkTaps2x10},
    {2, 12, kSdkTaps2x12},       {2, 14, kSdkTaps2x14, true}, {2, 16, kSdkTaps2x16, true},
    {3, 8, kSdkTaps3x8},         {4, 8, kSdkTaps4x8, true},
};

class CCLCamera final : public CCameraLinkCamera {
 public:
  using CCameraLinkCamera::CCameraLinkCamera;

  // The cast holds because CCLFunc::CreateData makes each record a CCLData.
  int Prepare(CGrabberData& record, const CaptureLists& lists) const override {
    return GuardPreparation("qx::CCLCamera::Prepare",
                            [&] { return Read(static_cast<CCLFunc::CCLData&>(record), lists); });
  }

 private:
  int Read(CCLFunc::CCLData& data, const CaptureLists& lists) const {
    using namespace description_entry;
    Rectangle area = ReadFourEntryInts(lists.description.KnownEntry(kActiveVideoAoi));
    ReadActiveVideoAoi(lists.camera, area);
    data.Read(lists.description, area);
    data.dataValid =
        lists.description.KnownEntry(kDataValid).ReadAs<DataValid>() == DataValid::kActive;
    data.tapsXGeometry = lists.description.KnownEntry(kTapsXGeometry).ReadInt();
    data.tapsYGeometry = lists.description.KnownEntry(kTapsYGeometry).ReadInt();

    // To the board, two lines that arrive together are one.
    const bool twoLines = ReadsTwoLinesAtOnce(data.tapsYGeometry);
    // A camera image of 1024 x 1000 is captured as 2048 x 500. The width is capped first so that
    // doubling cannot overflow, and an odd last line is dropped. PrepareCapture turns the size
    // back for the image that the user gets.
    if (twoLines) {
      data.snap.sourceWidth =
          2 * std::min(data.snap.sourceWidth, std::numeric_limits<int>::max() / 2);
      data.snap.sourceHeight /= 2;
    }

    // A window can be cut only from pixels that arrive in the order of the image.
    const bool inImageOrder = !twoLines && kTapsXGeometries[data.tapsXGeometry].zones == 1;
    // Only a user AOI is refused; with the other AOI modes each tap geometry passes.
    if (inImageOrder ||
        lists.camera.KnownEntry(camera_entry::kAoiMode).ReadAs<AoiMode>() != AoiMode::kUser) {
      return kNoError;
    }
    Log().writeError("Not supported with UserAOI: TapsXGeometry %i, TapsYGeometry %i\n",
                     data.tapsXGeometry, data.tapsYGeometry);
    return SetLastError(kErrCameraDescriptionInvalid,
                        "This tap geometry does not allow a user AOI");
  }
};

}  // namespace

// Whether there is a second connector is settled first, because the names of the outputs below,
// the connector's pins and the permitted taps all depend on it.
CCLFunc::CCLFunc(CDriver& owner, CQxSDK& sdk)
    : DigitalInputBoard(owner, "qx::CCLFunc", sdk),
      hasSecondConnector_(sdk.GetBoardType() == BoardType::kOkranCameraLink) {
  Logging("CreateBase", [&] { CreateBase(); });
  AddCamera<CCLCamera>();
  CreateCameraDescriptions();
  Logging("CreateConnector", [&] {
    CreateConnector(2, kCameraOutputs)
        .Child(connector_entry::kCameraOutputUsed)
        .SetFlags(false, kWritable);
  });
  owner.CreateEventSubsystem();
  owner.EventRegister(EventType::kFrameStart);
  using Names = BoardIO::Names;
  CreateIOSubSystem(std::make_unique<CameraLinkIO>(owner, sdk),
                    hasSecondConnector_ ? Names(kTwoConnectorOutputs) : Names(kOneConnectorOutputs),
                    kInputs);
}

void CCLFunc::CreateBase() {
  using namespace camera_entry;
  // The qualified call is needed, since this method hides the one of the base class, which makes
  // the list that is extended here.
  const CComponentRef list = DigitalInputBoard::CreateBase();
  AddDictionary(list.Child(kTriggerMode), kStartStopModes);
  AddProperty(list, IntProperty{.index = kSerialPortBaudRate,
                                .name = "SerialPortBaudRate",
                                .dictionary = kBaudRates,
                                .value = kDefaultBaudRate,
                                .onChange = CreateHandler<&CCLFunc::SetSerialSettings>(
                                    "GrabberCameraBaudrateChangedStub@ii")});
  AddProperty(list, IntProperty{.index = kLineCounter,
                                .name = "LineCounter",
                                .dictionary = kOffOn,
                                .value = 0,
                                .level = FeatureLevel::kExpert});
  // A property added to this list has to be named here as well if it is to be seen.
  ShowOnly(list, {kType, kAoiMode, kPixelFormat, kRequestTimeout, kTriggerMode, kSerialPortBaudRate,
                  kLineCounter});
}

void CCLFunc::SetSerialSettings(CComponentRef baudRate) {
  const int rate = baudRate.ReadInt();
  // A rate that the kernel refuses is not stored. The stored one then still differs from the
  // property, so requests with the new rate send it again in ApplyRequestSettings.
  if (sdk_.Kernel().SetSerialSettings(rate) >= 0) serialBaudRate_ = rate;
}

void CCLFunc::UpdateSetting(CComponentRef description, CComponentRef setting) {
  {
    // The braces end the attribute scope before the base class goes on with the same setting.
    const CComponentRef used =
        setting.Child(setting_entry::kConnector).Child(connector_entry::kCameraOutputUsed);
    const CAttributeScope scope(used);
    std::vector<DictEntry> outputs{kAutoOutput};
    for (const int value : description.Child(description_entry::kVideoOutput).ReadAllInts()) {
      if (value == kBaseOutput.value) outputs.push_back(kBaseOutput);
      // With a single connector a Medium camera is offered as Base. The dictionary thus never
      // holds an output that the board lacks, and "Auto" is there even if the description lists
      // nothing usable.
      if (value == kMediumOutput.value)
        outputs.push_back(hasSecondConnector_ ? kMediumOutput : kBaseOutput);
    }
    SetDictionary(used, outputs);
  }
  DigitalInputBoard::UpdateSetting(description, setting);
}

// "CameraOutputUsed" cannot be written on these boards, so the description always decides.
void CCLFunc::SetVisibleConnectorProperties(CComponentRef connector) {
  const CComponentRef videoOutput =
      ListsOf(connector.Parent()).description.EntryAt(description_entry::kVideoOutput);
  const auto output = videoOutput.ReadAs<CameraOutput>();
  // With two connectors a Medium camera takes both as one pin, and other outputs leave the choice
  // between the two Base pins.
  if (hasSecondConnector_) {
    return output == CameraOutput::kMedium ? ShowPin(connector, kMediumPins)
                                           : ShowPin(connector, kBasePins);
  }
  // This only logs, and the one pin is shown all the same. A request is turned down later, in
  // SetTaps, if its taps need the second connector.
  if (output != CameraOutput::kBase) {
    Log().writeError("%s: %s cameras are not supported by qxPELOR-CL!\n",
                     "qx::CCLFunc::SetVisibleConnectorProperties",
                     videoOutput.ReadStringFormatted().c_str());
  }
  ShowPin(connector, std::span(kBasePins).first(1));
}

CCLFunc::CaptureImage CCLFunc::PrepareCapture(CProcHead& request, CGrabberData& record,
                                              const CaptureLists& lists) {
  auto& data = static_cast<CCLData&>(record);
  // Both are copied into the record so that ApplyRequestSettings needs no property list, and a
  // change made after this point does not touch the request.
  data.serialBaudRate = lists.camera.KnownEntry(kSerialPortBaudRate).ReadInt();
  data.lineCounter = lists.camera.KnownEntry(kLineCounter).ReadBool();
  request.negotiation.tapsXGeometry = data.tapsXGeometry;
  request.negotiation.tapsYGeometry = data.tapsYGeometry;

  const auto format = ExplicitTransferFormat(request, lists);
  // A 10-bit camera with Mono8 as explicit format is reduced to 8 bits; any other explicit format
  // sets 0. Without an explicit format this step leaves the reduction alone.
  if (format)
    sdk_.Device()->SetPixelDepthReduction(format == ibpfMono8 && data.bitsPerPixel == 10 ? 8 : 0);
  // Undoes the doubling done by the camera class: 2048 x 500 becomes 1024 x 1000 again.
  const int linesAtOnce = ReadsTwoLinesAtOnce(data.tapsYGeometry) ? 2 : 1;
  return {format ? *format : ChooseTransferFormat(request, data),
          data.snap.sourceWidth / linesAtOnce, data.snap.sourceHeight * linesAtOnce,
          data.bayerParity};
}

TRequestResult CCLFunc::ApplyRequestSettings(const CGrabberData& record) {
  const auto& data = static_cast<const CCLData&>(record);
  SdkDevice& device = *sdk_.Device();
  // The taps come first, since their result decides how the rest is programmed. An unsupported
  // camera does not touch tapCode_.
  const TRequestResult taps = SetTaps(data.pixelsPerCycle, data.bitsPerPixel);
  // A tap code that the board refused (kError) still counts as supported here, so it too ends the
  // initial phase.
  const bool supported = taps != TRequestResult::kCameraNotSupported;
  // The first request whose camera the board can take programs everything; those before it only
  // what differs from the settings that the board was opened with.
  const bool programAll = programAll_ && supported;
  // Forgetting makes each of the settings below count as unknown, so it is written even if equal.
  // If the first request has unsupported taps, the opening settings are presumed instead and
  // programAll_ stays set, so the next supported request still writes everything.
  if (programAll) {
    ForgetSettings();
    dataValid_.Forget();
    lineCounter_.Forget();
  } else if (programAll_) {
    PresumeOpeningSettings();
    dataValid_.Presume(true);  // "Active"
    lineCounter_.Presume(false);
  }

  // The results are joined with &= and not &&, so one refused setting does not keep the later ones
  // from being tried.
  bool accepted = SetLineMode(data.scanMode);
  accepted &= Apply(dataValid_, data.dataValid, [&] { device.SetDataValidEnable(data.dataValid); });
  accepted &= ApplyTrigger(data.trigger);
  accepted &= ApplyVideoChannel(data.videoChannel);
  // The first full programming sends the rate even if it equals the stored one. A refused rate
  // does not fail the request.
  if (programAll || data.serialBaudRate != serialBaudRate_)
    sdk_.Kernel().SetSerialSettings(data.serialBaudRate);
  accepted &=
      Apply(lineCounter_, data.lineCounter, [&] { device.SetLineCounterEnable(data.lineCounter); });
  accepted &= ApplyPixelFormat(data.captureLayout.Format());
  if (supported) programAll_ = false;
  // The result of the taps goes first: an unsupported camera is reported as such even if the other
  // settings were accepted.
  if (taps != TRequestResult::kOK) return taps;
  return accepted ? TRequestResult::kOK : TRequestResult::kError;
}

// kError when the board refused the code.
TRequestResult CCLFunc::SetTaps(int pixelsPerCycle, int bitsPerPixel) {
  // With a single connector, rows that need two are passed over: 2 pixels of 14 bits are found
  // only on the larger board, 2 of 12 bits on both.
  const Taps* taps = std::ranges::find_if(kTaps, [&](const Taps& row) {
    return row.pixelsPerCycle == pixelsPerCycle && row.bitsPerPixel == bitsPerPixel &&
           (hasSecondConnector_ || !row.needsSecondConnector);
  });
  if (taps == std::end(kTaps)) {
    Log().writeError("%s Not supported by this grabber: BitsPerPixel: %i, PixelsPerCycle: %i\n",
                     "qx::CCLFunc::SetTaps", bitsPerPixel, pixelsPerCycle);
    return TRequestResult::kCameraNotSupported;
  }
  const bool accepted =
      Apply(tapCode_, int{taps->code}, [&] { sdk_.Device()->SetCameraTaps(taps->code); });
  return accepted ? TRequestResult::kOK : TRequestResult::kError;
}

}  // namespace qx
