/*
 * Adds a pulse generator, the RTC, to the digital outputs of the CameraLink boards. Control mode
 * decides who drives the outputs: software, through the handlers of the base class, or the RTC.
 * Handlers run in a chain, from control mode to chosen output to pulse, and each step also does
 * the work of those after it. They both hide properties without a meaning and program the device,
 * if one is open.
 */
#include "grabber/boards/camera_link_io.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace qx {
namespace {

constexpr EntryIndex kOutputWidthInClocks = 5;  // in an output's list
constexpr int kPeriodicallyEvent = 7;

// Decides which properties count: an edge uses width, polarity and divider, a periodic pulse uses
// period, width and polarity, and the pass-through kinds show none of these.
enum class RtcTiming { kOnEdge, kPeriodic, kPassThrough, kPassThroughAsIs };

struct RtcEvent {
  const char* text;
  int value;
  SdkRtcStart start;
  RtcTiming timing;
};

// The property holds `value`, while the board gets `start`. Rows are looked up by value, so each
// value may occur only once.
constexpr RtcEvent kRtcEvents[] = {
    {"Sync-In RisingEdge", 3, SdkRtcStart::kSyncRising, RtcTiming::kOnEdge},
    {"Sync-In FallingEdge", 4, SdkRtcStart::kSyncFalling, RtcTiming::kOnEdge},
    {"Sync-In PassThrough", 5, SdkRtcStart::kSyncPassThrough, RtcTiming::kPassThroughAsIs},
    {"Sync-In PassThroughInv", 6, SdkRtcStart::kSyncPassThroughInverted,
     RtcTiming::kPassThroughAsIs},
    {"FVAL PassThrough", 10, SdkRtcStart::kFrameValidPassThrough, RtcTiming::kPassThrough},
    {"FVAL PassThroughInv", 11, SdkRtcStart::kFrameValidPassThroughInverted,
     RtcTiming::kPassThrough},
    {"FVAL RisingEdge", 12, SdkRtcStart::kFrameValidRising, RtcTiming::kOnEdge},
    {"Periodically(SW)", kPeriodicallyEvent, SdkRtcStart::kPeriodic, RtcTiming::kPeriodic},
};

}  // namespace

void CameraLinkIO::RegisterCustomGPOutFeatures(CComponentRef outputTemplate) {
  LoggingFailure(
      Log(), "qx::CCLFunc::RegisterCustomGPOutFeatures", "%s: ERROR!!! Exception %s(%d)\n", [&] {
        AddProperty(
            outputTemplate,
            IntProperty{.index = kOutputWidthInClocks, .name = "Width_pclk", .value = 10000});
      });
}

void CameraLinkIO::CreateIOSubSystem(Names outputs, Names inputs) {
  // The base class goes first, because the RTC features extend its control mode and its list of
  // outputs.
  BoardIO::CreateIOSubSystem(outputs, inputs);
  LoggingFailure(Log(), "qx::CCLFunc::CreateIOSubSystem", kExceptionWording,
                 [&] { CreateRtcFeatures(outputs); });
}

void CameraLinkIO::CreateRtcFeatures(Names outputs) {
  controlMode_.AddDictEntry("RTC", static_cast<int>(OutputControlMode::kRTC)).SetHidden(false);

  std::vector<DictEntry> events;
  for (const RtcEvent& event : kRtcEvents) events.emplace_back(event.text, event.value);
  std::vector<DictEntry> lines;
  // The size before the insertion is the entry's position, so the value of "Output" serves as an
  // index into the outputs: the first is 0.
  for (const char* name : outputs) lines.emplace_back(name, lines.size());

  const auto add = [&](IntProperty description) {
    description.level = FeatureLevel::kExpert;
    return AddProperty(outputsList_, description);
  };
  constexpr int kUnlimited = std::numeric_limits<int>::max();
  startEvent_ =
      add({.name = "PulseStartEvent(LineScan)", .dictionary = events, .value = kPeriodicallyEvent});
  period_ = add({.name = "SoftwareSignalPeriod_pclk", .value = 10000});
  output_ = add({.name = "Output", .dictionary = lines, .value = 0});
  width_ = add({.name = "Width_pclk", .min = 1, .max = kUnlimited, .value = 5000});
  polarity_ = add({.name = "Polarity", .dictionary = kSignalLevels, .value = 0});
  divider_ = add({.name = "Divider", .min = 1, .max = kUnlimited, .value = 1});
}

void CameraLinkIO::AttachIOHandlers() {
  BoardIO::AttachIOHandlers();
  controlMode_.AttachHandler(
      CreateHandler<&CameraLinkIO::CLCtrlModeHandler>("OKRANCLCtrlModeHandler@ii"));
  output_.AttachHandler(CreateHandler<&CameraLinkIO::CLOutputHandler>("OKRANCLOutputHandler@ii"));
  const auto onPulse = CreateHandler<&CameraLinkIO::RTCPulseChanged>("OKRANRTCPulseChanged@ii");
  // These five share one handler, as the pulse is programmed as a whole whichever of them changes.
  for (const CComponentRef feature : {startEvent_, period_, divider_, width_, polarity_}) {
    feature.AttachHandler(onPulse);
  }
}

void CameraLinkIO::ProgramBoard() {
  BoardIO::ProgramBoard();
  // Starts the whole chain, so that control mode, output and pulse all reach the board after the
  // base class has programmed it.
  CLCtrlModeHandler();
}

// The board has the trigger and the sync input the other way round.
std::uint32_t CameraLinkIO::InputLevels(std::uint32_t boardBits) const {
  // Bits 0 and 1 change places, so 01 becomes 10; higher bits are dropped.
  return (boardBits & 1) << 1 | (boardBits >> 1 & 1);
}

int CameraLinkIO::GPOUTStateChanged(CComponentRef state) {
  BoardIO::GPOUTStateChanged(state);
  // Has no effect under software control, where RTCPulseChanged returns at once.
  RTCPulseChanged();
  return kNoError;
}

bool CameraLinkIO::IsRtcInControl() const {
  return controlMode_.ReadAs<OutputControlMode>() != OutputControlMode::kSoftware;
}

int CameraLinkIO::RtcOutputCode(int output) const {
  // With four control lines per connector, outputs 1 and 5 both give code 2: the same line of both
  // connectors is driven together. The last output is the trigger and has a code of its own.
  const bool isTriggerOutput = output == std::ssize(outputs_) - 1;
  return isTriggerOutput ? kSdkRtcTriggerOutput : output % kControlLinesPerConnector + 1;
}

void CameraLinkIO::CLCtrlModeHandler() {
  const bool rtc = IsRtcInControl();
  // A mode that is not on offer is kept, and counts again with the full dictionary.
  const Dictionary modes = rtc ? Dictionary(kOutputModes).first(1) : Dictionary(kOutputModes);
  for (const CComponentRef output : outputs_)
    SetDictionary(output.EntryAt(output_entry::kMode), modes);
  // CLOutputHandler goes on to hide the taken outputs and to program the pulse, so nothing below
  // applies.
  if (rtc) return CLOutputHandler();

  // The generator is stopped before the outputs go back to their own modes.
  if (SdkDevice* const device = sdk_.Device()) device->SetRtcPulse(SdkRtcStart::kOff, 0, 0);
  for (const CComponentRef output : outputs_) {
    output.SetHidden(false);
    GPOUTModeChanged(output.EntryAt(output_entry::kMode));
  }
  for (const CComponentRef feature : {startEvent_, period_, output_, width_, polarity_, divider_}) {
    feature.SetHidden(true);
  }
}

// This and the next handler also run when a setting is loaded, which must not start the generator
// while software is in control.
void CameraLinkIO::CLOutputHandler() {
  if (!IsRtcInControl()) return;
  const int taken = RtcOutputCode(output_.ReadInt());
  // Compares codes and not indices, so that the same line on the other connector is hidden too,
  // and outputs freed by a new choice come back.
  for (int i = 0; i < std::ssize(outputs_); ++i) outputs_[i].SetHidden(RtcOutputCode(i) == taken);
  RTCPulseChanged();
}

void CameraLinkIO::RTCPulseChanged() {
  if (!IsRtcInControl()) return;
  // Its dictionary bounds it.
  const RtcEvent& event = *std::ranges::find(kRtcEvents, startEvent_.ReadInt(), &RtcEvent::value);
  const bool onEdge = event.timing == RtcTiming::kOnEdge;
  const bool periodic = event.timing == RtcTiming::kPeriodic;
  // Visibility is settled before the device is looked for, so that the list is right even without
  // an open one.
  startEvent_.SetHidden(false);
  output_.SetHidden(false);
  period_.SetHidden(!periodic);
  divider_.SetHidden(!onEdge);
  width_.SetHidden(!onEdge && !periodic);
  polarity_.SetHidden(!onEdge && !periodic);

  SdkDevice* const device = sdk_.Device();
  if (!device) return;
  const auto width = width_.ReadAs<std::uint32_t>();
  // On an edge the period is just one clock longer than the pulse: a width of 5000 gives 5001. The
  // width is at most the largest int, so adding 1 cannot wrap in 32 unsigned bits.
  const std::uint32_t period = onEdge ? width + 1 : periodic ? period_.ReadAs<std::uint32_t>() : 0;
  device->SetRtcPulse(event.start, width, period);
  // The sync pass-through has an inverted event of its own, so the polarity, hidden in that case,
  // must not act on it.
  device->SetRtcPolarity(event.timing == RtcTiming::kPassThroughAsIs ? 0 : polarity_.ReadInt());
  // A divider set earlier for edges is kept in its property but does not count for the other
  // timings.
  device->SetRtcDivider(onEdge ? divider_.ReadInt() : 1);
  device->SetRtcOutput(RtcOutputCode(output_.ReadInt()));
}

}  // namespace qx
