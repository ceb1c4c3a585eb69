// Runs the steps of a qxhost command on one device, which it opens when a step first needs it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "host/command/arguments.h"
#include "host/device.h"

namespace qx::host {

class StepRunner {
 public:
  // `interrupted` may be set at any time, from a signal handler too. It ends a grab or a wait of
  // the driver soon, and any other step when it is done.
  StepRunner(Component entry, std::function<Device()> open, std::ostream& out,
             const std::atomic<bool>& interrupted);

  // Throws an Error that names the step's path if the step fails. A grab whose frames all came,
  // but with a processing step that failed, lets the later steps run: Finish() throws for it.
  void Run(const Step& step);
  // After the last step: throws the failure that let the later steps run, if there was one.
  void Finish();

 private:
  Device& OpenDevice();
  Component Resolve(const std::string& path);
  void RunOn(Component component, const Step& step);
  void Set(Component property, const std::string& value);
  // Prints what the method returns, unless the interrupt ends its wait.
  void Call(Component method, const std::optional<std::string>& arguments);
  // Runs `call` on a thread of its own, and ends the process at once, as interrupted, if the
  // interrupt comes before it is done. Nothing if the interrupt came first.
  void WhileInterruptible(const std::function<void()>& call);
  // Waits in slices, as long as the first parameter says. Nothing if the interrupt came first.
  std::optional<std::intptr_t> Await(Component method, int timeoutCode, std::span<UParam> params);
  void Grab(int count, const std::string& filePattern);
  // A component of the setting by which a grab requests, and in `userPath` the path by which a
  // step names it. Nothing where the setting has none.
  std::optional<Component> FindInSetting(const std::string& path,
                                         std::string* userPath = nullptr) const;
  // What a result of frames that are not OK means here, as "; 'Timeout' means ...", or nothing.
  std::string ResultMeaning(RequestResult result) const;
  // The camera's window and the setting's own area within it, where the setting uses one.
  struct CaptureArea {
    struct Axis {
      int whole = 0;   // of the window; 0 also where there is none
      int start = 0;   // of the setting's area in the window
      int left = 0;    // of the window from there
      int length = 0;  // of the area, before the board rounds it
    };
    static std::optional<int> Value(const std::optional<Component>& area, const char* name);
    // Of the sides named so, as "X" and "W".
    Axis Along(const char* start, const char* length) const;
    // Width and height as the board captures them.
    std::optional<std::pair<int, int>> Size() const;

    std::optional<Component> window, user;
    std::string windowPath, userPath;
  };
  CaptureArea FindCaptureArea() const;
  // Why the capture area is empty once the board has rounded it, as "Camera/Aoi/W is 0", or
  // nothing.
  std::string EmptyCaptureArea() const;
  // Why the processing steps named may have failed, and what to do.
  std::string StepFailureHints(const std::vector<std::string>& steps) const;

  const Component entry_;
  const std::function<Device()> open_;
  std::ostream& out_;
  const std::atomic<bool>& interrupted_;
  std::optional<Device> device_;
  std::vector<Component> writableWhileClosed_;  // Below the entry, before the device was opened.
  std::optional<Error> laterFailure_;           // The first that let the later steps run.
};

}  // namespace qx::host
