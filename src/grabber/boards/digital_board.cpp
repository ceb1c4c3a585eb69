/*
 * Serves cameras with a parallel digital output. Before a capture, the camera class copies format,
 * area and signal edges from the description into the board's record. PrepareCapture turns that
 * record into a transfer format and image size, and ApplyRequestSettings programs the device from
 * the same record, so whatever Prepare leaves out keeps its default there.
 */
#include "grabber/boards/digital_board.h"

#include "grabber/cameras/digital_camera.h"

namespace qx {
namespace {

constexpr const char* kPins[] = {"J1"};
constexpr const char* kOutputs[] = {"DigOut0(J1.17(+)/J1.51(-))", "DigOut1(J1.18(+)/J1.52(-))",
                                    "DigOut2(J1.30(+)/J1.64(-))"};
constexpr const char* kInputs[] = {"DigIn0(J1.31(+)/J1.65(-))", "DigIn1(J1.32(+)/J1.66(-))",
                                   "DigIn2(J1.33(+)/J1.67(-))"};
constexpr DictEntry kCameraOutputs[] = {{"Auto", CameraOutput::kAuto}};

// Every other camera is taken as one of 8 bits.
constexpr struct {
  int pixelsPerCycle;
  int bitsPerPixel;
  SdkCameraCode code;
} kTaps[] = {
    {1, 10, kSdkTaps1x10}, {1, 12, kSdkTaps1x12}, {1, 16, kSdkTaps1x16}, {2, 8, kSdkTaps2x8}};

// By whether the frame sync and the line sync are rising edges.
constexpr SdkCameraCode kSyncEdges[2][2] = {
    {kSdkFrameFallingLineFalling, kSdkFrameFallingLineRising},
    {kSdkFrameRisingLineFalling, kSdkFrameRisingLineRising}};

class CDIGCamera final : public CDigitalCamera {
 public:
  using CDigitalCamera::CDigitalCamera;

  int Prepare(CGrabberData& record, const CaptureLists& lists) const override {
    using namespace description_entry;
    return GuardPreparation("qx::CDIGCamera::Prepare", [&] {
      // The cast relies on CDIGFunc::CreateData, which makes this board's records as CDIGData.
      auto& data = static_cast<CDIGFunc::CDIGData&>(record);
      // The area must be narrowed to the user's before Read takes it: Read rounds the width down
      // to a multiple of four (1023 becomes 1020) and derives the Bayer parity from the final X
      // and Y.
      Rectangle area = ReadFourEntryInts(lists.description.EntryAt(kActiveVideoAoi));
      ReadActiveVideoAoi(lists.camera, area);
      data.Read(lists.description, area);
      data.lineSync = lists.description.EntryAt(kLineSync).ReadAs<SignalEdge>();
      data.frameSync = lists.description.EntryAt(kFrameSync).ReadAs<SignalEdge>();
      data.pixelClock = lists.description.EntryAt(kPixelClock).ReadAs<SignalEdge>();
      return kNoError;
    });
  }
};

}  // namespace

CDIGFunc::CDIGFunc(CDriver& owner, CQxSDK& sdk) : DigitalInputBoard(owner, "qx::CDIGFunc", sdk) {
  using namespace camera_entry;
  Logging("CreateBase", [&] {
    ShowOnly(CreateBase(), {kType, kAoiMode, kPixelFormat, kRequestTimeout, kTriggerMode});
  });
  // The class has to be added before the descriptions are created, because they are made for the
  // classes known by then.
  AddCamera<CDIGCamera>();
  CreateCameraDescriptions();
  Logging("CreateConnector", [&] { CreateConnector(1, kCameraOutputs); });
  CreateIOSubSystem(std::make_unique<BoardIO>(owner, sdk), kOutputs, kInputs);
}

const char* CDIGFunc::InitFailureWording() const { return "%s: %d failed (exception: %s(%d))\n"; }

void CDIGFunc::SetVisibleConnectorProperties(CComponentRef connector) { ShowPin(connector, kPins); }

CDIGFunc::CaptureImage CDIGFunc::PrepareCapture(CProcHead& request, CGrabberData& record,
                                                const CaptureLists& lists) {
  const auto& data = static_cast<const CDIGData&>(record);
  auto format = ExplicitTransferFormat(request, lists);
  // An explicit format wins. Without one, a Bayer camera is transferred as Mono8 whatever its bit
  // depth, and the parity goes along in the result.
  if (!format) format = data.bayerParity ? ibpfMono8 : ChooseTransferFormat(request, data);
  return {*format, data.snap.sourceWidth, data.snap.sourceHeight, data.bayerParity};
}

TRequestResult CDIGFunc::ApplyRequestSettings(const CGrabberData& record) {
  const auto& data = static_cast<const CDIGData&>(record);
  bool accepted = SetTaps(data);
  // With &= the remaining settings are still applied after one was refused; && would skip them.
  accepted &= Apply(pixelClock_, data.pixelClock, [&] {
    sdk_.Device()->SetPixelClockEdge(
        data.pixelClock == SignalEdge::kRising ? SdkClockEdge::kRising : SdkClockEdge::kFalling);
  });
  accepted &= SetLineMode(data.scanMode);
  accepted &= ApplyTrigger(data.trigger);
  accepted &= ApplyVideoChannel(data.videoChannel);
  accepted &= ApplyPixelFormat(data.captureLayout.Format());
  return accepted ? TRequestResult::kOK : TRequestResult::kError;
}

bool CDIGFunc::SetTaps(const CDIGData& data) {
  // A pair without a row in kTaps stays at 1x8: 2 pixels of 8 bits select kSdkTaps2x8, but 2
  // pixels of 10 bits match nothing.
  int code = kSdkTaps1x8;
  for (const auto& taps : kTaps) {
    if (taps.pixelsPerCycle == data.pixelsPerCycle && taps.bitsPerPixel == data.bitsPerPixel) {
      code = taps.code;
    }
  }
  // An edge other than kRising, kNone included, counts as falling. Frame rising with line falling
  // reads kSyncEdges[1][0], and the result shares one code with the taps.
  code |= kSyncEdges[data.frameSync == SignalEdge::kRising][data.lineSync == SignalEdge::kRising];
  return Apply(cameraCode_, code, [&] { sdk_.Device()->SetCameraTaps(code); });
}

}  // namespace qx
