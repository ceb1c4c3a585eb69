/*
 * Carries out SDK calls on a simulated board. A call is first shown to the board's call monitor,
 * which may make it fail; then its arguments are checked and the board's settings are changed
 * under their lock. Frame settings are merely stored until Snap latches them into a FrameOrder and
 * queues it, and WaitForSnap collects the outcome. Errors are left in errorWord and errorText,
 * while Claim throws instead.
 */
#include "board/sdk/device.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "board/board_error.h"

namespace qx::board {

// A null window_ means that this device never claimed the board, so it must not release it. The
// window's memory is freed after this body, so it still exists while Release runs.
Device::~Device() {
  if (window_) board_->Release();
}

void Device::Claim(const InitTable& table) {
  // Kept local until the board is claimed. If this allocation throws, the board is untouched; if
  // the claim throws, the window is freed and window_ stays null, so the destructor releases
  // nothing.
  auto window = std::make_unique<MemoryWindow>(table.frameBufferSize);
  board_->Claim(table, ReadEnvironment());
  window_ = std::move(window);
  windowBase = window_->Base();
  windowLength = table.frameBufferSize;
  board_->Log(board_->spec.serial + " initialised with " + std::to_string(windowLength) +
              " bytes of capture memory\n");
}

void Device::SetError(int word, const std::optional<std::string>& text) {
  const std::scoped_lock lock(textsMutex_);
  // Elements of a set do not move and are not erased here, so pointers handed out earlier stay
  // valid for the life of the device. Setting the same text again stores nothing new.
  errorText = text ? texts_.insert(*text).first->c_str() : nullptr;
  errorWord = static_cast<std::uint16_t>(word);
}

template <typename... Arguments>
bool Device::Admit(std::string_view operation, const Arguments&... arguments) {
  const std::optional<CallFailure> failure = board_->calls.Notice(operation, arguments...);
  if (failure) SetError(failure->code, failure->text);
  // A failure marked as a warning sets the error but still lets the call take effect.
  return !failure || (failure->code & kSdkErrorIsWarning);
}

bool Device::Require(bool condition, SdkResult code, const char* text) {
  if (!condition) SetError(code, text);
  return condition;
}

bool Device::RequireInput(int input) {
  // Inputs count from 1, while the levels in the settings are indexed from 0.
  return Require(input >= 1 && input <= kVideoInputs, kSdkBadArgument, "no such video input");
}

// Snaps

void Device::GetGrabParameters(SdkGrabParameters* parameters) {
  // The temporary holds the settings lock until the end of the statement, so the whole structure
  // is copied under one lock.
  if (Admit(__func__)) *parameters = Settings()->grab;
}

void Device::SetGrabParameters(const SdkGrabParameters* parameters) {
  if (Admit(__func__, parameters->startField, parameters->fieldCount, parameters->bufferOffset,
            parameters->width, parameters->lines, parameters->lineStep, parameters->firstLine)) {
    Settings()->grab = *parameters;
  }
}

void Device::SetScaling(int scaler, bool enable, int filter) {
  if (Admit(__func__, scaler, enable, filter)) Settings()->scaling = enable;
}

// A capture window is only staged, so that columns and lines can be set by separate calls and take
// effect together in ApplyWindow. Clamp and field gate windows go straight into the settings, and
// the axis plays no part for them. The step is shown to the monitor but not stored.
void Device::SetWindow(SdkAxis axis, int first, int last, int step, SdkWindowKind kind,
                       bool enable) {
  if (!Admit(__func__, axis, first, last, step, kind, enable)) return;
  // Disabling stores a default window and ignores first and last.
  const Window window = enable ? Window{first, last} : Window{};
  const auto settings = Settings();
  if (kind == SdkWindowKind::kCapture) {
    (axis == SdkAxis::kHorizontal ? nextColumns_ : nextLines_) = window;
  } else {
    (kind == SdkWindowKind::kClamp ? settings->clamp : settings->fieldGate) = window;
  }
}

void Device::ApplyWindow() {
  if (!Admit(__func__)) return;
  const auto settings = Settings();
  // The staged windows are kept, so after a change to one axis the next ApplyWindow writes the
  // other again unchanged.
  settings->captureColumns = nextColumns_;
  settings->captureLines = nextLines_;
}

void Device::SetOutputFormat(SdkOutputFormat format) {
  if (Admit(__func__, format) &&
      Require(IsKnownFormat(format), kSdkBadArgument, "no such output format")) {
    Settings()->outputFormat = format;
  }
}

void Device::SetSnapId(std::uint32_t id) {
  if (Admit(__func__, id)) Settings()->snapId = id;
}

FrameOrder Device::LatchOrder(const BoardSettings& settings) const {
  const int fields = settings.grab.fieldCount == 2 ? 2 : 1;
  FrameOrder order{.x = settings.captureColumns.first,
                   .y = std::int64_t{settings.captureLines.first} * fields,
                   .width = settings.grab.width[0],
                   .height = settings.grab.lines[0] * fields,
                   .format = settings.outputFormat,
                   .depth = SampleDepth(board_->model, settings.cameraCode),
                   .input = settings.videoInput};
  for (int i = 0; i < kMaxSideBySide; ++i) {
    // Starts with the gains of the selected input and goes on with the inputs after it, wrapping
    // from the last to the first.
    order.gains[i] = settings.levels[(order.input - 1 + i) % kVideoInputs].gains;
  }
  return order;
}

void Device::Snap(SdkSnapKind kind) {
  if (!Admit(__func__, kind)) return;
  // Held until the order is queued, so no other call can change the settings or the snap id
  // between latching and Push.
  const auto settings = Settings();
  FrameOrder order = LatchOrder(*settings);
  const std::uint32_t offset = settings->grab.bufferOffset[0];
  // Without a claimed window there is nowhere to write, so the snap is refused. A frame may end
  // exactly at the end of the window: with 1000 bytes and offset 400, a frame of 600 bytes fits
  // and one of 601 does not.
  if (Require(window_ && offset + order.Size(order.height) <= windowLength, kSdkOutsideWindow,
              "the frame would leave the memory window")) {
    order.destination = windowBase + offset;
    // Snap returns nothing, so a full queue shows only in the error word and text.
    Require(board_->snaps.Push(order, settings->snapId), kSdkSnapQueueFull, "too many snaps");
  }
}

int Device::WaitForSnap(int timeoutMs, SdkSnapInfo* info, std::size_t infoSize) {
  CallMonitor::Entry entry;
  // Unlike in calls that use Admit, a failure from the monitor does not stop this one. It sets the
  // error, and the wait still decides the result.
  if (const auto failure = board_->calls.NoticeEntry(entry, __func__, timeoutMs)) {
    SetError(failure->code, failure->text);
  }
  // Turns away a caller built with another layout of the structure before anything is written to
  // it.
  if (!Require(infoSize == sizeof *info, kSdkBadArgument, "wrong size of the snap information")) {
    return kSdkBadArgument;
  }
  SnapEffect effect;
  try {
    effect.result = board_->snaps.Wait(timeoutMs, *info, &effect.snapsGiven);
  } catch (const std::bad_alloc&) {
    SetError(kSdkOutOfMemory, "no memory for the picture");
    return kSdkOutOfMemory;
  }
  effect.info = *info;
  board_->calls.Complete(entry, effect);
  return *effect.result;
}

int Device::AbortSnap(SdkAbortMode mode, int timeoutMs) {
  CallMonitor::Entry entry;
  const std::optional<CallFailure> failure =
      board_->calls.NoticeEntry(entry, __func__, mode, timeoutMs);
  SnapEffect effect;
  // The abort takes place even when the monitor reports a failure, which only changes the return
  // value. The timeout is shown to the monitor and not used otherwise.
  board_->snaps.Abort(mode, &effect.snapsGiven);
  board_->calls.Complete(entry, effect);
  return failure ? failure->code : kSdkOk;
}

// The camera interface

void Device::SetCameraTaps(int code) {
  if (Admit(__func__, code)) Settings()->cameraCode = code;
}

void Device::SetPixelClockEdge(SdkClockEdge edge) {
  if (Admit(__func__, edge)) Settings()->pixelClockEdge = edge;
}

void Device::SetPixelDepthReduction(int bits) {
  if (Admit(__func__, bits)) Settings()->pixelDepthReduction = bits;
}

void Device::SetDataValidEnable(bool enable) {
  if (Admit(__func__, enable)) Settings()->dataValid = enable;
}

void Device::SetLineCounterEnable(bool enable) {
  if (Admit(__func__, enable)) Settings()->lineCounter = enable;
}

void Device::SelectVideoChannel(std::uint16_t input) {
  if (Admit(__func__, input) && RequireInput(input)) Settings()->videoInput = input;
}

// The analog front end

void Device::SetLevel(std::array<std::uint16_t, 3> InputLevels::*level, int selector,
                      std::uint16_t value) {
  // The selector packs the input number together with optional colour bits.
  const int input = selector & kSdkSelectInputMask;
  if (!RequireInput(input)) return;
  const int colours = selector & (kSdkSelectRed | kSdkSelectGreen | kSdkSelectBlue);
  const auto settings = Settings();
  auto& values = settings->levels[input - 1].*level;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // No colour bit means all three colours; red and blue together change values 0 and 2 only.
    // Shifting the red bit has to yield the green and then the blue one, so those constants must
    // stay adjacent and in that order.
    if (colours == 0 || (colours & kSdkSelectRed << i)) values[i] = value;
  }
}

void Device::SetGain(std::uint16_t selector, std::uint16_t gain) {
  if (Admit(__func__, selector, gain)) SetLevel(&InputLevels::gains, selector, gain);
}

void Device::SetOffset(std::uint16_t selector, std::uint16_t offset) {
  if (Admit(__func__, selector, offset)) SetLevel(&InputLevels::offsets, selector, offset);
}

double Device::SetScanRate(double megahertz) {
  if (Admit(__func__, megahertz)) Settings()->scanRateMhz = megahertz;
  // Gives the rate in force, so a refused call returns the old one. The lock of the line above is
  // already gone, which matters because one thread must not lock a std::mutex twice.
  return Settings()->scanRateMhz;
}

void Device::SetLineFrequency(int hertz) {
  if (Admit(__func__, hertz)) Settings()->lineFrequencyHz = hertz;
}

void Device::SetSyncSource(std::uint16_t source) {
  if (Admit(__func__, source)) Settings()->syncSource = source;
}

void Device::SetVideoControl(SdkVideoControl control, int value) {
  if (Admit(__func__, control, value)) Settings()->videoControls[control] = value;
}

// The trigger

template <typename Value>
void Device::ChangeTrigger(Value Trigger::*field, Value value) {
  // One lock spans the change and the hand-over, so the snaps get triggers in the order in which
  // they were stored. They receive the whole trigger, even when one field changes.
  const auto settings = Settings();
  settings->trigger.*field = value;
  board_->snaps.SetTrigger(settings->trigger);
}

void Device::SetTriggerMode(SdkTriggerMode mode) {
  if (Admit(__func__, mode)) ChangeTrigger(&Trigger::mode, mode);
}

void Device::SetTriggerEdge(SdkEdge edge) {
  if (Admit(__func__, edge)) ChangeTrigger(&Trigger::edge, edge);
}

void Device::SetTriggerPeriod(int milliseconds) {
  if (Admit(__func__, milliseconds)) ChangeTrigger(&Trigger::periodMs, milliseconds);
}

// Digital inputs and outputs

void Device::SetIOMode(SdkIoMode mode) {
  if (Admit(__func__, mode)) Settings()->ioMode = mode;
}

void Device::SetOutput(int output, int level) {
  if (!Admit(__func__, output, level)) return;
  // This number is no real output: a level other than 0 fires the trigger, 0 does nothing, and the
  // stored output bits stay as they are.
  if (output == kSdkSoftwareTrigger) {
    if (level != 0) board_->snaps.FireSoftwareTrigger();
  } else if (Require(output >= 0 && output < kSdkSoftwareTrigger, kSdkBadArgument,
                     "no such output")) {
    const auto settings = Settings();
    const std::uint32_t bit = 1u << output;
    // Changes one bit and keeps the others: outputs 101 in binary with bit 100 and level 0 become
    // 001.
    settings->outputs = level != 0 ? settings->outputs | bit : settings->outputs & ~bit;
  }
}

std::uint32_t Device::ReadDigitalInputs() { return Admit(__func__) ? board_->inputs.load() : 0; }

void Device::SetPulseSequence(int output, int control, const int* intervals) {
  std::vector<int> list;
  // The size is tested first, so nothing is read beyond the maximum when the end mark is absent.
  // The list is copied before Admit so that the monitor sees the values, which means that the
  // pointer must be valid even for kSdkNoOutput.
  while (list.size() < kSdkMaxPulseIntervals && *intervals != kSdkPulseListEnd) {
    list.push_back(*intervals++);
  }
  if (!Admit(__func__, output, control, list)) return;
  // Clears the sequences of all outputs at once.
  if (output == kSdkNoOutput) {
    Settings()->pulseSequences.clear();
  } else {
    Settings()->pulseSequences[output] = {control, std::move(list)};
  }
}

void Device::SetRtcPulse(SdkRtcStart start, std::uint32_t width, std::uint32_t period) {
  if (!Admit(__func__, start, width, period)) return;
  // One lock for the three fields, so that nobody holding it can see a new width with an old
  // period.
  const auto settings = Settings();
  settings->rtc.start = start;
  settings->rtc.width = width;
  settings->rtc.period = period;
}

void Device::SetRtcPolarity(int polarity) {
  if (Admit(__func__, polarity)) Settings()->rtc.polarity = polarity;
}

void Device::SetRtcDivider(double divider) {
  if (Admit(__func__, divider)) Settings()->rtc.divider = divider;
}

void Device::SetRtcOutput(int output) {
  if (Admit(__func__, output)) Settings()->rtc.output = output;
}

// Events, registers and the EEPROM

void Device::ResetEvents() {
  if (Admit(__func__)) board_->snaps.ResetFrameStarts();
}

int Device::WaitForEvent(int mask, int timeoutMs, int flags) {
  // The chain waits only if the call is admitted and the mask contains the frame start; other bits
  // in the mask are ignored. A refused call or an unsuitable mask also ends in kSdkTimeout, but at
  // once and with the error set.
  const bool happened = Admit(__func__, mask, timeoutMs, flags) &&
                        Require(mask & kSdkEventFrameStart, kSdkBadArgument, "no such event") &&
                        board_->snaps.TakeFrameStart(timeoutMs);
  if (happened) return kSdkEventFrameStart;
  return kSdkTimeout;
}

std::uint32_t Device::ReadRegister(SdkRegister address, int bank, int flags) {
  const bool high = address == SdkRegister::kClockHigh;
  if (!Admit(__func__, address, bank, flags) ||
      !Require(high || address == SdkRegister::kClockLow, kSdkBadArgument, "no such register")) {
    return 0;
  }
  // A reading of 0x500000007 gives 5 for the high register and 7 for the low one. Each call reads
  // the clock anew, so the two halves belong to different moments.
  return static_cast<std::uint32_t>(board_->clock.Read() >> (high ? 32 : 0));
}

void Device::WriteUserEEPROM(std::uint16_t offset, std::uint16_t length, const void* data) {
  if (!Admit(__func__, offset, length)) return;
  try {
    board_->eeprom.Write(offset, {static_cast<const char*>(data), length});
  } catch (const BoardError& error) {
    // Turns the exception into the error word and text, as the caller gets no return value.
    SetError(error.Code(), error.what());
  }
}

}  // namespace qx::board
