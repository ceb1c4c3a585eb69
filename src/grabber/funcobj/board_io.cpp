/*
 * Publishes a board's digital outputs and inputs as properties and carries changes of them to the
 * board. The outputs' lists are derived from one hidden template, and handlers attached to their
 * entries turn a written value into a level or a pulse sequence. A change of mode goes through all
 * outputs, because they share one pulse generator. The lists have to be created before the
 * handlers are attached, and ProgramBoard replays the properties once the board is open. Until
 * then the handlers still update what is visible, but send nothing.
 */
#include "grabber/funcobj/board_io.h"

#include <algorithm>

#include "grabber/cameras/camera_entries.h"
#include "runtime/property/walkers.h"

namespace qx {
namespace {

using namespace output_entry;

// The values index kPulseStarts, so both must keep the same order.
enum PulseStartEvent { kOnFrame, kOnTrigger, kOnFrameAfterTrigger };
enum ImageTrigger { kImmediately, kAfterDigOutSignals };
enum InputState { kInputOff, kInputOn, kInputIgnored };

constexpr DictEntry kControlModes[] = {{"Software", OutputControlMode::kSoftware}};
constexpr DictEntry kStartEvents[] = {
    {"Frame", kOnFrame}, {"Trigger", kOnTrigger}, {"FrameAfterTrigger", kOnFrameAfterTrigger}};
constexpr DictEntry kImageTriggers[] = {{"Immediately", kImmediately},
                                        {"AfterDigOutSignals", kAfterDigOutSignals}};
constexpr DictEntry kInputStates[] = {
    {"Off", kInputOff}, {"On", kInputOn}, {"Ignore", kInputIgnored}};

// By PulseStartEvent.
constexpr struct {
  // Joined into the control word by GPOUTPulseChanged. 0 adds no bit and leaves the start to the
  // trigger.
  int controlBits;
  const char* doc;
} kPulseStarts[] = {
    {kSdkPulseOnFrame, "Frame starts pulse sequence."},
    {0, "Pulse sequence is started by event defined in Setting->Camera->Trigger"},
    {kSdkPulseOnFrameAfterTrigger,
     "Pulse sequence is started with frame signal after event defined in Setting->Camera->Trigger"},
};

// The level changes after each interval.
struct PulseSequence {
  // The level during the first interval.
  bool startsHigh = false;
  std::vector<int> intervals;  // in the board's unit
};

PulseSequence ReadSinglePulse(CComponentRef entry) {
  const bool pulseIsHigh = entry.EntryAt(kPolarity).ReadBool();
  const int delay = entry.EntryAt(kDelay).ReadInt() / kSdkPulseUnitUs;
  const int width = entry.EntryAt(kWidth).ReadInt() / kSdkPulseUnitUs;
  // A delay is an interval at the opposite level, placed before the pulse. Example with a high
  // pulse: a delay of 3 units and a width of 5 give a low start and {3, 5}; no delay gives a high
  // start and {5}. A delay below one unit is divided down to 0 and counts as none.
  return delay == 0 ? PulseSequence{pulseIsHigh, {width}}
                    : PulseSequence{!pulseIsHigh, {delay, width}};
}

PulseSequence ReadUserDefinedPulse(CComponentRef entry) {
  PulseSequence sequence{entry.EntryAt(kStartLevel).ReadBool()};
  for (const int time_us : entry.EntryAt(kPolaritySwitchAfter).ReadAllInts()) {
    // The first time that is shorter than one unit ends the sequence, and later ones are ignored:
    // 2, 3, 0 and 4 units give {2, 3}. The limit does not include the end mark, which
    // GPOUTPulseChanged appends.
    if (time_us < kSdkPulseUnitUs || sequence.intervals.size() == kSdkMaxPulseIntervals) break;
    sequence.intervals.push_back(time_us / kSdkPulseUnitUs);
  }
  return sequence;
}

// The step equals the divisor used when a pulse is read, so a time that is a multiple of it
// converts without a remainder.
CComponentRef AddTimeProperty(CComponentRef list, EntryIndex index, std::string_view name,
                              int min_us, ComponentFlags flags = kSetting) {
  return AddProperty(list, IntProperty{.index = index,
                                       .name = name,
                                       .flags = flags,
                                       .min = min_us,
                                       .step = kSdkPulseUnitUs,
                                       .value = 1000});
}

void ShowEntriesOfMode(CComponentRef output, OutputMode mode) {
  switch (mode) {
    case OutputMode::kManual:
      return ShowOnly(output, {kMode, kState});
    case OutputMode::kSinglePulse:
      return ShowOnly(output, {kMode, kPolarity, kDelay, kWidth});
    case OutputMode::kUserDefinedPulse:
      return ShowOnly(output, {kMode, kStartLevel, kPolaritySwitchAfter});
  }
  // Reached only with a value outside the enumeration. The mode stays visible, so that another can
  // be chosen.
  ShowOnly(output, {kMode});
}

}  // namespace

// The callback keeps a pointer to this object, so the object must stay at its address while inputs
// are registered.
BoardIO::BoardIO(CDriver& driver, CQxSDK& sdk)
    : driver_(driver),
      sdk_(sdk),
      refreshInputs_(CallbackHandlerStub<&BoardIO::CallbackHandler>, this) {}

CComponentRef BoardIO::CreateDefGPOut() {
  try {
    const CComponentRef holder =
        AddList(driver_.GetInvisibleList(), {.name = "ExternalSignalControl"});
    const CComponentRef list = AddList(holder, {.name = "GP-OUT"});
    AddProperty(list, IntProperty{.index = kMode,
                                  .name = "Mode",
                                  .flags = kSetting | kHostHint,
                                  .dictionary = kOutputModes,
                                  .value = OutputMode::kManual});
    AddProperty(list, IntProperty{.index = kState,
                                  .name = "State",
                                  .dictionary = kOnOff,
                                  .value = 0,
                                  .representation = Representation::kBoolean});
    AddProperty(
        list, IntProperty{
                  .index = kPolarity, .name = "Polarity", .dictionary = kSignalLevels, .value = 0});
    AddTimeProperty(list, kDelay, "Delay_us", 0);
    AddTimeProperty(list, kWidth, "Width_us", kSdkPulseUnitUs);
    AddProperty(
        list,
        IntProperty{
            .index = kStartLevel, .name = "StartLevel", .dictionary = kSignalLevels, .value = 0});
    AddTimeProperty(list, kPolaritySwitchAfter, "PolaritySwitchAfter_us", 0, kReadWrite | kGrowable)
        .SetAttr41(kSdkMaxPulseIntervals);
    // Called after the common entries exist and before the level is set, so a board's own entries
    // become expert features too.
    RegisterCustomGPOutFeatures(list);
    SetLevelRecursive(list, FeatureLevel::kExpert);
    return list;
  } catch (const Eqx& error) {
    LogFailure(Log(), "qx::COkranFuncObj::CreateDefGPOut", error,
               "%s: ERROR!!! Exception %s(%d)\n");
    throw;
  }
}

void BoardIO::CreateIOSubSystem(Names outputs, Names inputs) {
  const CComponentRef outputTemplate = CreateDefGPOut();
  ioList_ = driver_.CreateIOSubsystem();
  outputsList_ = AddList(ioList_, {.name = "DigitalOutputs", .level = FeatureLevel::kExpert});
  controlMode_ = AddProperty(outputsList_, IntProperty{.name = "ControlMode",
                                                       .flags = kReadWrite | kHidden,
                                                       .dictionary = kControlModes,
                                                       .value = OutputControlMode::kSoftware,
                                                       .level = FeatureLevel::kExpert});
  for (const char* name : outputs) {
    // The order of the names fixes the output numbers. The contents handle is kept because
    // OutputNumberOf compares list IDs with it.
    outputs_.push_back(outputsList_.CreateDerivedList(outputTemplate, name).Contents());
  }
  pulseStartEvent_ = AddProperty(outputsList_, IntProperty{.name = "PulseStartEvent",
                                                           .flags = kReadWrite,
                                                           .dictionary = kStartEvents,
                                                           .value = kOnTrigger,
                                                           .level = FeatureLevel::kExpert});
  imageTrigger_ = AddProperty(outputsList_, IntProperty{.name = "ImageTrigger",
                                                        .flags = kReadWrite,
                                                        .dictionary = kImageTriggers,
                                                        .value = kAfterDigOutSignals,
                                                        .level = FeatureLevel::kExpert});

  const CComponentRef inputsList = AddList(ioList_, {.name = "DigitalInputs"});
  for (const char* name : inputs) {
    inputs_.push_back(AddProperty(
        inputsList,
        IntProperty{
            .name = name, .flags = kReadable, .dictionary = kInputStates, .value = kInputIgnored}));
    // Each input is registered, but reading any one of them refreshes all, since the board reports
    // its inputs in one word. Until the first read with an open board they show "Ignore".
    refreshInputs_.RegisterWith(inputs_.back());
  }
}

// Needs the lists of CreateIOSubSystem: outputs_ must be filled, or no output gets a handler.
void BoardIO::AttachIOHandlers() {
  const auto onMode = CreateHandler<&BoardIO::GPOUTModeChanged>("OKRANGPOUTModeChanged@ii");
  const auto onState = CreateHandler<&BoardIO::GPOUTStateChanged>("OKRANGPOUTStateChanged@ii");
  const auto onPulse = CreateHandler<&BoardIO::GPOUTPulseChanged>("OKRANGPOUTPulseChanged@ii");
  const auto onStart =
      CreateHandler<&BoardIO::GPOUTPulseModeHandler>("OKRANGPOUTPulseModeHandler@ii");
  // Both properties end up in the control word of every pulse sequence, so a change of either one
  // programs all outputs again.
  pulseStartEvent_.AttachHandler(onStart);
  imageTrigger_.AttachHandler(onStart);
  for (const CComponentRef output : outputs_) {
    output.EntryAt(kState).AttachHandler(onState);
    output.EntryAt(kMode).AttachHandler(onMode);
    for (const EntryIndex index : {kPolarity, kDelay, kWidth, kStartLevel, kPolaritySwitchAfter}) {
      output.EntryAt(index).AttachHandler(onPulse);
    }
  }
}

void BoardIO::ProgramBoard() {
  // The I/O mode is set before any level or sequence is sent. Without a device the second step
  // still brings the visibility of the entries up to date.
  if (SdkDevice* const device = sdk_.Device()) device->SetIOMode(SdkIoMode::kGeneralPurpose);
  GPOUTPulseModeHandler();
}

int BoardIO::OutputNumberOf(CComponentRef entry) const {
  const auto listOf = [](CComponentRef component) { return ListIdOf(component.Handle()); };
  // Any entry of an output's list will do, since only the ID of its list is compared. An entry of
  // another list would yield the number of outputs, which is no valid position.
  const auto position = std::ranges::find(outputs_, listOf(entry), listOf) - outputs_.begin();
  // That board has four control lines less, but its trigger output keeps its number.
  const bool skipsSecondConnector =
      sdk_.GetBoardType() == BoardType::kPelorCameraLink && position == kControlLinesPerConnector;
  // On that board the positions 0 to 3 are kept and position 4 becomes kSdkTriggerOutput.
  return skipsSecondConnector ? kSdkTriggerOutput : static_cast<int>(position);
}

void BoardIO::ReadDigIn() {
  SdkDevice* const device = sdk_.Device();
  if (!device) return;
  const std::uint32_t levels = InputLevels(device->ReadDigitalInputs());
  // Bit n belongs to input n. Example: the levels 0101 in binary, with four inputs, write 1, 0, 1,
  // 0, which read as On, Off, On, Off.
  for (std::size_t bit = 0; bit < inputs_.size(); ++bit) inputs_[bit].WriteInt(levels >> bit & 1);
}

int BoardIO::GPOUTStateChanged(CComponentRef state) {
  return LoggingFailure(Log(), "qx::COkranFuncObj::GPOUTStateChanged",
                        "%s: Failed (exception: %s(%d))\n", [&] {
                          if (SdkDevice* const device = sdk_.Device())
                            device->SetOutput(OutputNumberOf(state), state.ReadInt());
                          // The inputs are read again after each change of an output, so their
                          // properties do not lag behind it.
                          ReadDigIn();
                        });
}

int BoardIO::GPOUTModeChanged(CComponentRef modeEntry) {
  try {
    const auto mode = modeEntry.ReadAs<OutputMode>();
    // Manual mode first stops the generator and then writes the static level. Example: output 1
    // goes to manual while output 0 pulses. The generator stops, output 1 gets its "State", and
    // the loop below sends output 0's sequence again.
    if (mode == OutputMode::kManual) {
      GPOUTPulseChanged(modeEntry);
      GPOUTStateChanged(modeEntry.EntryAt(kState));
    }
    // The outputs share one generator, which may just have been switched off.
    bool anyPulse = false;
    for (const CComponentRef output : outputs_) {
      if (output.EntryAt(kMode).ReadAs<OutputMode>() == OutputMode::kManual) continue;
      GPOUTPulseChanged(output.EntryAt(kMode));
      anyPulse = true;
    }
    // Both matter only to pulses, so they are hidden once every output is manual.
    pulseStartEvent_.SetHidden(!anyPulse);
    imageTrigger_.SetHidden(!anyPulse);
    ShowEntriesOfMode(modeEntry.Parent(), mode);
    return kNoError;
  } catch (const Eqx& error) {
    Log().writeError("%s(%d): Internal exception: %s(%d)\n", "qx::COkranFuncObj::GPOUTModeChanged",
                     __LINE__, error.what(), error.getErrorCode());
    return error.getErrorCode();
  }
}

void BoardIO::GPOUTPulseChanged(CComponentRef entry) {
  SdkDevice* const device = sdk_.Device();
  PulseSequence sequence;
  switch (const auto mode = entry.EntryAt(kMode).ReadAs<OutputMode>()) {
    case OutputMode::kManual:
      // Switches off the shared generator, not just this output's part, so the caller has to
      // restore the sequences of the others.
      if (device) device->SetPulseSequence(kSdkNoOutput, 0, &kSdkPulseListEnd);
      return;
    case OutputMode::kSinglePulse:
      sequence = ReadSinglePulse(entry);
      break;
    case OutputMode::kUserDefinedPulse:
      sequence = ReadUserDefinedPulse(entry);
      break;
    default:
      // The sequence stays empty after this, so the method returns below without reaching the
      // board.
      Log().writeError("%s: IllegalMode %d\n", "qx::COkranFuncObj::GPOUTPulseChanged",
                       static_cast<int>(mode));
  }

  const auto& start = kPulseStarts[pulseStartEvent_.ReadInt()];  // its dictionary bounds it
  pulseStartEvent_.SetDocString(start.doc);
  // An empty sequence leaves the board's previous one in place. The description text above is
  // updated even while the board is closed.
  if (!device || sequence.intervals.empty()) return;
  // The SDK gets a bare pointer without a length, so the list has to carry its own end mark.
  sequence.intervals.push_back(kSdkPulseListEnd);
  // Example: a start on "Frame", an image trigger of "Immediately" and a sequence that starts low
  // give kSdkPulseEnable | kSdkPulseOnFrame. "AfterDigOutSignals" has the value 1, reads as true
  // and adds kSdkPulseDelaysImage.
  const int control = kSdkPulseEnable | start.controlBits |
                      (imageTrigger_.ReadBool() ? kSdkPulseDelaysImage : 0) |
                      (sequence.startsHigh ? kSdkPulseStartsHigh : 0);
  device->SetPulseSequence(OutputNumberOf(entry), control, sequence.intervals.data());
}

void BoardIO::GPOUTPulseModeHandler() {
  // Goes through the mode handler, so each output's visible entries are refreshed along with its
  // sequence.
  for (const CComponentRef output : outputs_) GPOUTModeChanged(output.EntryAt(kMode));
}

}  // namespace qx
