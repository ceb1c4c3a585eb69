#include "host/command/step_runner.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "host/command/printing.h"
#include "host/path.h"
#include "host/picture_file.h"

namespace qx::host {
namespace {

void Save(const Picture& picture, std::string_view pattern, int number) {
  std::string file;
  for (const char c : pattern) file += c == '#' ? std::to_string(number) : std::string(1, c);
  (file.ends_with(".png") ? WritePng : WriteRaw)(picture, file);
}

void Report(std::ostream& out, const Frame& frame, int number) {
  out << "frame " << number << ": " << frame.ResultText();
  if (const Picture& image = frame.Image(); frame.HasImage()) {
    out << ' ' << image.FormatName() << ' ' << image.width << 'x' << image.height;
  }
  out << std::endl;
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
  if (!device_) device_ = open_();
  return *device_;
}

Component StepRunner::Resolve(const std::string& path) {
  const auto inEntry = PathBelow(kEntryPathName, path);
  return inEntry ? entry_[*inEntry] : (*device_)[path];
}

void StepRunner::RunOn(Component component, const Step& step) {
  if (step.kind == Step::kSet) {
    component.SetText(*step.value);
  } else if (step.kind == Step::kGet) {
    PrintValue(out_, component);
  } else if (step.kind == Step::kDescribe) {
    PrintDescription(out_, component);
  } else {
    const bool givesPointer = component.Name().find("@p") != std::string::npos;
    const std::intptr_t result = component.CallWithText(step.value);
    if (givesPointer) {
      out_ << reinterpret_cast<const void*>(result) << '\n';
    } else {
      out_ << static_cast<int>(result) << '\n';
      component.Check(static_cast<int>(result));
    }
  }
}

void StepRunner::Grab(int count, const std::string& filePattern) {
  Device& device = OpenDevice();
  int failed = 0;
  const auto handle = [&](const Frame& frame, int number) {
    if (!frame.IsOk()) ++failed;
    if (!filePattern.empty() && frame.HasImage()) Save(frame.Image(), filePattern, number);
    if (!filePattern.empty() || !frame.IsOk()) Report(out_, frame, number);
  };
  const auto start = std::chrono::steady_clock::now();
  const int handled = device.Capture(count, handle, &interrupted_);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

  char summary[96];
  std::snprintf(summary, sizeof summary, "%d frames in %.3f s (%.1f frames/s)\n", handled,
                seconds.count(), handled / seconds.count());
  out_ << summary;
  if (failed > 0) {
    throw Error(kErrExecutionFailed, "--grab",
                std::to_string(failed) + " of " + std::to_string(handled) + " frames were not OK");
  }
}

}  // namespace qx::host
