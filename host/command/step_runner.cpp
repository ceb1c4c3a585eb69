#include "host/command/step_runner.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <string_view>
#include <thread>
#include <utility>

#include "host/command/printing.h"
#include "host/error.h"
#include "host/path.h"
#include "host/picture_file.h"
#include "qx/image_processing_result.h"
#include "qx/user_data_access.h"

namespace qx::host {
namespace {

// The driver's methods that wait. Each takes its time-out in milliseconds first, and a negative one
// waits without end; when the time runs out it returns a code without a text.
struct WaitingMethod {
  std::string_view name;  // before the '@'
  int timeoutCode;
  const char* awaited;  // as in "The wait for ... timed out"
};

constexpr WaitingMethod kWaitingMethods[] = {
    {"ImageRequestWaitFor", kErrWaitTimeout, "a finished request"},
    {"EventWaitFor", kErrEventTimeout, "an event"},
};

// Codes that other methods return without a text, and what they mean there.
struct UnexplainedCode {
  std::string_view method;  // before the '@'
  int code;
  const char* meaning;
};

constexpr UnexplainedCode kUnexplainedCodes[] = {
    {"DeleteUserDataEntry", kErrExecutionProhibited,
     "The entry is protected by a password: set its 'Password' to that password first"},
};

// The methods that load or save the settings, which take longer the more settings there are. What
// they store is replaced whole or not at all, so the first interrupt need not wait for them.
constexpr std::string_view kStoringMethods[] = {"LoadSettings", "LoadSettingsFromDefault",
                                                "SaveSettings", "SaveSettingsToDefault",
                                                "SaveSystemToDefault"};

// The values of a user-data entry that its password guards. Either may be read-only for good.
constexpr const char* kGuardedByPassword[] = {"Name", "Data"};

// The longest that a wait takes to notice an interrupt: as long as a capture.
constexpr std::chrono::milliseconds kWaitSlice = Device::kStopLatency;

const WaitingMethod* FindWaitingMethod(std::string_view name) {
  const auto found =
      std::ranges::find(kWaitingMethods, name.substr(0, name.find('@')), &WaitingMethod::name);
  return found == std::end(kWaitingMethods) ? nullptr : found;
}

const char* FindMeaning(std::string_view method, int code) {
  for (const UnexplainedCode& unexplained : kUnexplainedCodes) {
    if (method.substr(0, method.find('@')) == unexplained.method && code == unexplained.code) {
      return unexplained.meaning;
    }
  }
  return nullptr;
}

// Whether `property` is a value of one of the device's user-data entries that may be written once
// the entry's password is given, and that has not been given.
bool IsLockedUserData(Component deviceEntry, Component property) {
  const auto entries = deviceEntry.Find("UserData/Entries");
  if (!entries || property.IsWritable()) return false;
  for (const Component entry : entries->Entries()) {
    if (std::ranges::none_of(kGuardedByPassword,
                             [&](const char* name) { return entry.Find(name) == property; })) {
      continue;
    }
    const int access = entry["Access"].Get();
    return (access & kAccessPassword) && (access & kAccessWrite);
  }
  return false;
}

// The driver keeps no reason for a frame that is only "Error" or a step that failed: it logs one,
// and by default its log goes nowhere.
constexpr char kUserDataName[] = "UserData";
// The trigger mode in which a frame waits for nothing.
constexpr std::string_view kFreeRunning = "Off";
constexpr char kDebugOutputHint[] = "QX_DEBUG_OUTPUT=1 shows the driver's reason on standard error";

// The settings of the request control by which a grab requests.
constexpr std::string_view kUsedSettingPath = "ImagingSubsystem/ImageRequestCtrl/Base/Setting";
constexpr std::string_view kDefaultSetting = "Base";

// The steps that correct with a calibration of their own, and the block that holds it, which is
// empty until the step has been calibrated.
struct CalibratedStep {
  std::string_view name;
  const char* calibration;
};

constexpr CalibratedStep kCalibratedSteps[] = {
    {"FlatFieldFilter", "DeviceSpecificData/FlatFieldFilterParameter"},
    {"DarkCurrentFilter", "DeviceSpecificData/DarkCurrentFilterParameter"},
};

// The axes of a capture area: the start, the length, and the step in which the boards take that
// length, rounding down (a line in groups of four pixels).
struct AreaAxis {
  const char* start;
  const char* length;
  int step;
};

constexpr AreaAxis kAreaAxes[] = {{"X", "W", 4}, {"Y", "H", 1}};

// The capture memory that a board's frames share.
constexpr char kCaptureMemoryPath[] =
    "ImagingSubsystem/ImageMemoryManager/AllocatedDMAMemory_bytes";

// The results that leave a frame as its settings ask: a step that is off or was applied, one that
// is left out of this frame by design (the "ProcessLatestOnly" mode, or a calibration that has
// already ended), or one that does not apply to the buffer. Any other spoils the frame.
constexpr TImageProcessingResult kGoodStepResults[] = {
    TImageProcessingResult::kNotActive, TImageProcessingResult::kApplied,
    TImageProcessingResult::kSkipped, TImageProcessingResult::kNotApplicable};

void CollectWritable(Component list, std::vector<Component>& properties) {
  for (const Component entry : list.Entries()) {
    if (entry.Type() == ComponentType::kList) {
      CollectWritable(entry, properties);
    } else if (IsProperty(entry.Type()) && entry.IsWritable()) {
      properties.push_back(entry);
    }
  }
}

void Save(const Picture& picture, std::string_view pattern, int number) {
  std::string file;
  for (const char c : pattern) file += c == '#' ? std::to_string(number) : std::string(1, c);
  (file.ends_with(".png") ? WritePng : WriteRaw)(picture, file);
}

struct FailedStep {
  std::string name;
  std::string result;
};

// In the order of the chain.
std::vector<FailedStep> SpoilingSteps(const Frame& frame) {
  std::vector<FailedStep> steps;
  const std::optional<Component>& results = frame.StepResults();
  if (!results) return steps;
  for (const Component step : results->Entries()) {
    if (!std::ranges::count(kGoodStepResults, static_cast<TImageProcessingResult>(step.Get()))) {
      steps.push_back({step.Name(), step.GetText()});
    }
  }
  return steps;
}

template <typename T>
void AddOnce(std::vector<T>& values, const T& value) {
  if (std::ranges::find(values, value) == values.end()) values.push_back(value);
}

void Report(std::ostream& out, const Frame& frame, int number,
            const std::vector<FailedStep>& spoilingSteps) {
  out << "frame " << number << ": " << frame.ResultText();
  if (const Picture& image = frame.Image(); frame.HasImage()) {
    out << ' ' << image.FormatName() << ' ' << image.width << 'x' << image.height;
  }
  for (const FailedStep& step : spoilingSteps) out << "; " << step.name << ' ' << step.result;
  out << std::endl;
}

std::string FramesThat(int count, int of, const char* happened) {
  return std::to_string(count) + " of " + std::to_string(of) + " frames " + happened;
}

}  // namespace

StepRunner::StepRunner(Component entry, std::function<Device()> open, std::ostream& out,
                       const std::atomic<bool>& interrupted)
    : entry_(entry), open_(std::move(open)), out_(out), interrupted_(interrupted) {}

void StepRunner::Run(const Step& step) {
  if (step.kind == Step::kGrab) return Grab(step.frameCount, step.path);
  if (!PathBelow(kEntryPathName, step.path)) OpenDevice();
  try {
    RunOn(Resolve(step.path), step);
  } catch (const Error& error) {
    throw Error(error.Code(), step.path, error.Text());
  }
}

Device& StepRunner::OpenDevice() {
  if (!device_) {
    CollectWritable(entry_, writableWhileClosed_);
    device_ = open_();
  }
  return *device_;
}

Component StepRunner::Resolve(const std::string& path) {
  const auto inEntry = PathBelow(kEntryPathName, path);
  if (!inEntry) return (*device_)[path];
  try {
    return entry_[*inEntry];
  } catch (const Error& error) {
    // The driver publishes a board's user data only where it could read the board's EEPROM, and
    // logs why it could not.
    if (!PathBelow(kUserDataName, *inEntry) || entry_.Find(kUserDataName)) throw;
    throw Error(error.Code(), path,
                error.Text() + ": the board's EEPROM could not be read, and " + kDebugOutputHint);
  }
}

void StepRunner::RunOn(Component component, const Step& step) {
  if (step.kind == Step::kSet) {
    Set(component, *step.value);
  } else if (step.kind == Step::kGet) {
    PrintValue(out_, component);
  } else if (step.kind == Step::kDescribe) {
    PrintDescription(out_, component);
  } else {
    Call(component, step.value);
  }
}

void StepRunner::Set(Component property, const std::string& value) {
  try {
    property.SetText(value);
  } catch (const Error& error) {
    if (error.Code() != kErrNoWriteRights) throw;
    // Of a property that opening the device has made read-only.
    if (std::ranges::find(writableWhileClosed_, property) != writableWhileClosed_.end()) {
      throw Error(error.Code(), property.Path(),
                  "'" + property.Name() +
                      "' can be set only before the device is opened, as the first step");
    }
    if (IsLockedUserData(entry_, property)) {
      throw Error(
          error.Code(), property.Path(),
          error.Text() + ": the entry is locked until its 'Password' is set to its password");
    }
    throw;
  }
}

namespace {

// Prints what a method returned, and throws for a failure.
void PrintResult(std::ostream& out, Component method, const std::string& name,
                 const WaitingMethod* wait, int timeout, std::intptr_t result) {
  if (name.find("@p") != std::string::npos) {
    out << reinterpret_cast<const void*>(result) << '\n';
    return;
  }
  const auto code = static_cast<int>(result);
  out << code << '\n';
  if (wait && code == wait->timeoutCode && !FindLastErrorText(code)) {
    throw Error(code, method.Path(),
                std::string("The wait for ") + wait->awaited + " timed out after " +
                    std::to_string(timeout) + " ms");
  }
  if (const char* meaning = FindMeaning(name, code); meaning && !FindLastErrorText(code)) {
    throw Error(code, method.Path(), meaning);
  }
  method.Check(code);
}

}  // namespace

void StepRunner::Call(Component method, const std::optional<std::string>& arguments) {
  MethodArguments params(method, arguments);
  const std::string name = method.Name();
  if (std::ranges::find(kStoringMethods, name.substr(0, name.find('@'))) !=
      std::end(kStoringMethods)) {
    return WhileInterruptible(
        [&] { PrintResult(out_, method, name, nullptr, 0, method.CallWith(params.Params())); });
  }
  const WaitingMethod* const wait = params.Params().empty() ? nullptr : FindWaitingMethod(name);
  const int timeout = wait ? params.Params().front().value.As<int>() : 0;
  const std::optional<std::intptr_t> result =
      wait ? Await(method, wait->timeoutCode, params.Params()) : method.CallWith(params.Params());
  if (!result) return;  // the interrupt is told by the caller
  PrintResult(out_, method, name, wait, timeout, *result);
}

// The driver tells why a call failed, and what it did all the same, to the thread that made it:
// `call` reports the failure, and its warnings are passed on to this thread.
void StepRunner::WhileInterruptible(const std::function<void()>& call) {
  if (interrupted_) return;
  std::vector<std::string> warnings;
  std::packaged_task<void()> task([&] {
    const auto takeWarnings = [&] { warnings = TakeWarnings(); };
    try {
      call();
    } catch (...) {
      takeWarnings();
      throw;
    }
    takeWarnings();
  });
  std::future<void> done = task.get_future();
  std::thread caller(std::move(task));
  while (done.wait_for(kWaitSlice) != std::future_status::ready) {
    if (!interrupted_) continue;
    // The device cannot be closed in order while the call runs, and ending now leaves nothing
    // half-written.
    out_.flush();
    std::fputs("qxhost: interrupted\n", stderr);
    _exit(1);
  }
  caller.join();
  AddWarnings(warnings);
  done.get();
}

std::optional<std::intptr_t> StepRunner::Await(Component method, int timeoutCode,
                                               std::span<UParam> params) {
  using std::chrono::milliseconds;
  const int timeout = params.front().value.As<int>();
  const auto deadline = std::chrono::steady_clock::now() + milliseconds(timeout);
  while (!interrupted_) {
    const auto left = std::chrono::ceil<milliseconds>(deadline - std::chrono::steady_clock::now());
    const bool isLast = timeout >= 0 && left <= kWaitSlice;
    params.front() = UParam::Int(
        static_cast<int>(isLast ? std::max(left, milliseconds(0)).count() : kWaitSlice.count()));
    const std::intptr_t result = method.CallWith(params);
    if (isLast || result != timeoutCode) return result;
  }
  return std::nullopt;
}

void StepRunner::Grab(int count, const std::string& filePattern) {
  Device& device = OpenDevice();
  int failed = 0;
  int spoiled = 0;
  std::vector<RequestResult> failures;   // Of the frames that are not OK, each once.
  std::vector<std::string> failedSteps;  // Each once, in the order of the chain.
  bool saving = false;
  const auto handle = [&](const Frame& frame, int number) {
    const std::vector<FailedStep> spoilingSteps = SpoilingSteps(frame);
    if (!frame.IsOk()) {
      ++failed;
      AddOnce(failures, frame.Result());
    }
    if (!spoilingSteps.empty()) ++spoiled;
    for (const FailedStep& step : spoilingSteps) AddOnce(failedSteps, step.name);
    if (!filePattern.empty() && frame.HasImage()) {
      saving = true;
      Save(frame.Image(), filePattern, number);
      saving = false;
    }
    if (!filePattern.empty() || !frame.IsOk() || !spoilingSteps.empty()) {
      Report(out_, frame, number, spoilingSteps);
    }
  };
  const auto start = std::chrono::steady_clock::now();
  int handled = 0;
  try {
    handled = device.Capture(count, handle, &interrupted_);
  } catch (const Error& error) {
    // A picture's file names itself; the driver's methods that a grab calls are the grab's.
    if (saving) throw;
    throw Error(error.Code(), "--grab", error.Text());
  }
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

  char summary[96];
  std::snprintf(summary, sizeof summary, "%d frames in %.3f s (%.1f frames/s)\n", handled,
                seconds.count(), handled / seconds.count());
  out_ << summary;
  std::string faults;
  if (failed > 0) {
    faults = FramesThat(failed, handled, "were not OK");
    for (const RequestResult result : failures) faults += ResultMeaning(result);
  }
  if (spoiled > 0) {
    faults += (faults.empty() ? "" : "; ") +
              FramesThat(spoiled, handled, "had a processing step that failed") + ": " +
              StepFailureHints(failedSteps);
  }
  if (failed > 0) throw Error(kErrExecutionFailed, "--grab", faults);
  // Each frame came, so the later steps still have something to work on.
  if (spoiled > 0 && !laterFailure_) laterFailure_ = Error(kErrExecutionFailed, "--grab", faults);
}

void StepRunner::Finish() {
  if (laterFailure_) throw *std::exchange(laterFailure_, std::nullopt);
}

std::optional<Component> StepRunner::FindInSetting(const std::string& path,
                                                   std::string* userPath) const {
  const Component data = device_->DriverData();
  const auto used = data.Find(kUsedSettingPath);
  const std::string setting = used ? used->GetText() : std::string(kDefaultSetting);
  if (userPath) {
    *userPath =
        setting == kDefaultSetting ? path : "ImagingSubsystem/Setting/" + setting + '/' + path;
  }
  return data.Find("ImagingSubsystem/Setting/" + setting + '/' + path);
}

std::string StepRunner::ResultMeaning(RequestResult result) const {
  if (result == kResultNotEnoughMemory) {
    const CaptureArea area = FindCaptureArea();
    std::string meaning = "; 'Not enough memory for the requested image' means that a frame";
    if (const auto size = area.Size()) {
      meaning +=
          " of " + std::to_string(size->first) + " x " + std::to_string(size->second) + " pixels";
    }
    meaning += " does not fit into the board's capture memory";
    if (const auto memory = device_->DriverData().Find(kCaptureMemoryPath)) {
      meaning += " of " + memory->GetText() + " bytes (" + kCaptureMemoryPath + ')';
    }
    meaning += ": lower ";
    if (area.user) meaning += area.userPath + "/W or H, or ";
    if (area.window) {
      meaning += area.windowPath + "/W or H";
      const std::string depth =
          area.windowPath.substr(0, area.windowPath.rfind('/')) + "/BitsPerPixel";
      if (device_->DriverData().Find(depth)) meaning += ", or " + depth;
    } else {
      meaning += "the camera's window";
    }
    return meaning;
  }
  if (result == kResultError) {
    const std::string empty = EmptyCaptureArea();
    return "; 'Error' means that the board could not capture the frame: " +
           (empty.empty() ? std::string(kDebugOutputHint)
                          : "the capture area is empty, as " + empty);
  }
  if (result != kResultTimeout) return "";
  // As a wait of a method that times out says.
  std::string path;
  const auto timeout = FindInSetting("Camera/ImageRequestTimeout_ms", &path);
  if (!timeout) return "";
  std::string meaning = "; 'Timeout' means that the wait for a frame timed out after " +
                        std::to_string(timeout->Get()) + " ms, as " + path + " says";
  if (const auto trigger = FindInSetting("Camera/TriggerMode", &path);
      trigger && trigger->GetText() != kFreeRunning) {
    meaning += ", and " + path + " is '" + trigger->GetText() +
               "', in which a frame waits for its trigger";
  }
  return meaning;
}

std::optional<int> StepRunner::CaptureArea::Value(const std::optional<Component>& area,
                                                  const char* name) {
  const auto found = area ? area->Find(name) : std::nullopt;
  return found ? std::optional<int>(found->Get()) : std::nullopt;
}

StepRunner::CaptureArea::Axis StepRunner::CaptureArea::Along(const char* startName,
                                                             const char* lengthName) const {
  const std::optional<int> whole = Value(window, lengthName);
  if (!whole) return {};
  const int start = std::max(Value(user, startName).value_or(0), 0);
  const int left = std::max(*whole - start, 0);
  return {*whole, start, left, std::min(left, Value(user, lengthName).value_or(left))};
}

std::optional<std::pair<int, int>> StepRunner::CaptureArea::Size() const {
  const Axis across = Along(kAreaAxes[0].start, kAreaAxes[0].length);
  const Axis down = Along(kAreaAxes[1].start, kAreaAxes[1].length);
  if (!across.whole || !down.whole) return std::nullopt;
  return std::pair(across.length / kAreaAxes[0].step * kAreaAxes[0].step, down.length);
}

StepRunner::CaptureArea StepRunner::FindCaptureArea() const {
  // The camera's description gives the window, which the setting's own area may narrow: its start
  // moves into the window, and its length is at most what is left of the window from there.
  CaptureArea area;
  if (const auto type = FindInSetting("Camera/Type")) {
    area.windowPath = "CameraDescriptions/" + type->GetText() + "/ActiveVideoAoi";
    area.window = device_->DriverData().Find(area.windowPath);
  }
  if (const auto mode = FindInSetting("Camera/AoiMode"); mode && mode->GetText() == "User") {
    area.user = FindInSetting("Camera/Aoi", &area.userPath);
  }
  return area;
}

std::string StepRunner::EmptyCaptureArea() const {
  const CaptureArea area = FindCaptureArea();
  // A side of 0 first, as it needs no rounding to be empty.
  for (const auto& [list, path] :
       {std::pair(&area.window, &area.windowPath), std::pair(&area.user, &area.userPath)}) {
    for (const AreaAxis& axis : kAreaAxes) {
      if (CaptureArea::Value(*list, axis.length) == 0) return *path + '/' + axis.length + " is 0";
    }
  }
  for (const AreaAxis& axis : kAreaAxes) {
    const auto [whole, start, left, length] = area.Along(axis.start, axis.length);
    if (!whole || length >= axis.step) continue;
    const std::string wholePath = area.windowPath + '/' + axis.length;
    const std::string steps = std::string(" and the board takes a ") +
                              (axis.length == std::string_view("W") ? "width" : "height") +
                              " only in steps of " + std::to_string(axis.step) + " pixels";
    const std::string startText = area.userPath + '/' + axis.start + " is " + std::to_string(start);
    if (left == 0) {
      return startText + ", which leaves none of the " + std::to_string(whole) + " pixels of " +
             wholePath;
    }
    if (length == left && area.user && start > 0) {
      return startText + ", which leaves " + std::to_string(left) + " of the " +
             std::to_string(whole) + " pixels of " + wholePath + ',' + steps;
    }
    const std::string lengthPath = length == whole ? wholePath : area.userPath + '/' + axis.length;
    return lengthPath + " is " + std::to_string(length) + ',' + steps;
  }
  return "";
}

std::string StepRunner::StepFailureHints(const std::vector<std::string>& steps) const {
  std::string hints;
  std::vector<std::string> unexplained;
  for (const std::string& step : steps) {
    const auto calibrated = std::ranges::find(kCalibratedSteps, step, &CalibratedStep::name);
    const auto calibration = calibrated == std::end(kCalibratedSteps)
                                 ? std::nullopt
                                 : device_->DriverData().Find(calibrated->calibration);
    if (!calibration || !calibration->GetBytes().empty()) {
      unexplained.push_back(step);
      continue;
    }
    std::string mode;
    FindInSetting("ImageProcessing/" + step + "/Mode", &mode);
    const auto images = FindInSetting("ImageProcessing/" + step + "/CalibrationImageCount");
    hints += (hints.empty() ? "" : "; ") + step +
             " has no calibration: calibrate it first, with --set " + mode + "=Calibrate --grab " +
             (images ? images->GetText() : "N");
  }
  if (!unexplained.empty()) {
    hints += (hints.empty() ? "" : "; ") + std::string(kDebugOutputHint);
  }
  return hints;
}

}  // namespace qx::host
