/*
 * Sets up the properties that analog boards share and programs their timing and sync outputs. The
 * constructor helpers build the property lists and keep the one for the sync outputs, which
 * InitBoard applies through the same method as the handler. Timing values are remembered once
 * programmed, so that ApplyTiming need not repeat them until a new video format clears that
 * memory. Only ApplySyncOutputs checks for a device; the other methods that program one need it to
 * be there.
 */
#include "grabber/boards/analog/analog_board.h"

#include "runtime/property/scopes.h"

namespace qx {
namespace {

constexpr int kMinScanRate_kHz = 1000;
constexpr int kDefaultHeight = 576;
constexpr int kLastChannelAtFirst = 4;  // until the pins of the camera's output are known

// By SignalEdge. The rows are those of the VD output, the columns those of the HD output.
constexpr int kSyncEdges[3][3] = {{0, kSdkHdFalling, kSdkHdRising},
                                  {kSdkVdFalling, kSdkVdFallingHdFalling, kSdkVdFallingHdRising},
                                  {kSdkVdRising, kSdkVdRisingHdFalling, kSdkVdRisingHdRising}};
// Follows the same order as the rows and columns above: none, falling, rising.
constexpr SdkClockEdge kClockEdges[] = {SdkClockEdge::kNone, SdkClockEdge::kFalling,
                                        SdkClockEdge::kRising};

// The dictionaries of the descriptions admit no other edges.
constexpr int Index(SignalEdge edge) { return static_cast<int>(edge); }

}  // namespace

CComponentRef AnalogBoard::CreateBase(const Limits& limits) {
  const CComponentRef list = COkranFuncObj::CreateBase();
  const CComponentRef aoi = list.Child(camera_entry::kAoi);
  aoi.Child(aoi_entry::kX).WriteInt(0, kMinValue);
  aoi.Child(aoi_entry::kY).WriteInt(0, kMinValue);
  aoi.Child(aoi_entry::kW)
      .WriteInt(limits.maxWidth, kMaxValue)
      .WriteInt(limits.defaultWidth, kDefaultValue);
  aoi.Child(aoi_entry::kH).WriteInt(kDefaultHeight, kDefaultValue);
  list.Child(camera_entry::kScanRate)
      .WriteInt(limits.maxScanRate_kHz, kMaxValue)
      .WriteInt(kMinScanRate_kHz, kMinValue);
  PulseHandlers(list);  // hides what the initial modes do not use
  return list;
}

void AnalogBoard::CreateConnector(Dictionary outputs) {
  Logging("CreateConnector", [&] { COkranFuncObj::CreateConnector(kLastChannelAtFirst, outputs); });
}

void AnalogBoard::CreateIOSubSystem(BoardIO::Names outputs, BoardIO::Names inputs,
                                    const SyncOutputsSpec& syncOutputs) {
  const CComponentRef ioList =
      COkranFuncObj::CreateIOSubSystem(std::make_unique<BoardIO>(Owner(), sdk_), outputs, inputs);
  Logging("CreateIOSubSystem", [&] {
    syncOutputs_ = CreateSyncOutputs(ioList, syncOutputs);
    syncOutputs_.AttachHandler(
        CreateHandler<&AnalogBoard::ApplySyncOutputs>(syncOutputs.handlerName));
  });
}

void AnalogBoard::ApplySyncOutputs(CComponentRef list) {
  // The list can be handled while there is no device; InitBoard later comes back here with the
  // same list.
  if (!sdk_.Device()) return;
  const SyncPulses pulses = ReadSyncPulses(list);
  ShowSyncOutputs(list, pulses.mode);
  ProgramSyncOutputs(pulses);
}

void AnalogBoard::SetVideoFormat(SdkCameraCode format, const AnalogData& data) {
  // The sync edges travel in the same code as the format, so a new edge means sending the format
  // again. VD rising with HD falling picks row 2, column 1: kSdkVdRisingHdFalling.
  sdk_.Device()->SetCameraTaps(format | kSyncEdges[Index(data.vdOutput)][Index(data.hdOutput)]);
}

void AnalogBoard::SetScanRate(const AnalogData& data) {
  // Turns kHz into MHz. The floating-point divisor keeps the fraction: 14750 gives 14.75, not 14.
  sdk_.Device()->SetScanRate(data.scanRate_kHz / 1000.0);
}

void AnalogBoard::ChangeVideoFormat(SdkCameraCode format, const AnalogData& data) {
  SetVideoFormat(format, data);
  // pixelClockOutput_ lies outside timing_ and so survives a change of format.
  timing_ = {};
}

bool AnalogBoard::ApplyTiming(const AnalogData& data) {
  SdkDevice& device = *sdk_.Device();
  bool accepted = Apply(pixelClockOutput_, data.pixelClockOutput, [&] {
    device.SetPixelClockEdge(kClockEdges[Index(data.pixelClockOutput)]);
  });
  // Unlike &&, the &= still evaluates its right side after a refusal, so one refused value does
  // not hold back the later ones.
  accepted &= Apply(timing_.fieldGate, data.fieldGate,
                    [&] { sdk_.SetFieldGateWindow(data.fieldGate.start, data.fieldGate.width); });
  accepted &= Apply(timing_.clamp, data.clamp,
                    [&] { sdk_.SetClampWindow(data.clamp.start, data.clamp.width); });
  accepted &= Apply(timing_.scanRate, data.scanRate_kHz, [&] { SetScanRate(data); });
  accepted &= Apply(timing_.lineFrequency, data.lineFrequency,
                    [&] { device.SetLineFrequency(data.lineFrequency); });
  return accepted;
}

}  // namespace qx
