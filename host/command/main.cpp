// qxhost: lists devices, reads and changes their properties, and captures frames.

#include <signal.h>

#include <atomic>
#include <iostream>

#include "host/command/arguments.h"
#include "host/command/step_runner.h"
#include "host/plugin.h"

namespace qx::host {
namespace {

enum ExitStatus { kSuccess = 0, kStepFailed = 1, kBadUsage = 2 };

std::atomic<bool> interrupted = false;

// The first signal lets the device close in order; a second one ends the process at once.
void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = [](int) { interrupted = true; };
  action.sa_flags = static_cast<int>(SA_RESTART | SA_RESETHAND);
  for (const int number : {SIGINT, SIGTERM}) sigaction(number, &action, nullptr);
}

void ListDevices(const Plugin& plugin) {
  for (const Component device : plugin.Devices()) {
    std::cout << device["Serial"].GetText() << "  " << device["Product"].GetText() << "  "
              << device["State"].GetText() << '\n';
  }
}

void RunSteps(const Plugin& plugin, const Arguments& arguments) {
  const auto open = [&] { return plugin.Open(arguments.serial); };
  StepRunner runner(plugin.FindDevice(arguments.serial), open, std::cout, interrupted);
  for (const Step& step : arguments.steps) {
    runner.Run(step);
    if (interrupted) throw std::runtime_error("interrupted");
  }
}

void Run(const Arguments& arguments) {
  if (arguments.help) {
    std::cout << HelpText();
    return;
  }
  CatchInterrupts();
  const Plugin plugin;
  arguments.list ? ListDevices(plugin) : RunSteps(plugin, arguments);
}

}  // namespace
}  // namespace qx::host

int main(int argc, char** argv) {
  using namespace qx::host;
  try {
    Run(ParseArguments(std::vector<std::string>(argv + 1, argv + argc)));
    if (!std::cout.flush()) throw std::runtime_error("cannot write to standard output");
    return kSuccess;
  } catch (const UsageError& error) {
    std::cerr << "qxhost: " << error.what() << "; see qxhost --help\n";
    return kBadUsage;
  } catch (const std::exception& error) {
    std::cerr << "qxhost: " << error.what() << '\n';
    return kStepFailed;
  }
}
