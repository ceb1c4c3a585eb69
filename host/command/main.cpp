// qxhost: lists devices, reads and changes their properties, and captures frames.

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <iostream>

#include "host/command/arguments.h"
#include "host/command/step_runner.h"
#include "host/device.h"
#include "host/error.h"
#include "host/plugin.h"

namespace qx::host {
namespace {

enum ExitStatus { kSuccess = 0, kStepFailed = 1, kBadUsage = 2 };

std::atomic<bool> interrupted = false;

// A write of the main thread may block without end, into a FIFO without a reader or onto a full
// pipe, and only a signal ends it. The interrupt restarts no call, so that one it cuts into ends
// with EINTR; and as it may be handled on another thread, or come just before the write begins,
// from then on a timer signals the main thread alone, as often as a wait looks at the flag. The
// picture writes, the standard output and a wait for the lock of the log give up on EINTR; the
// driver's other calls try again.
constexpr int kWakeSignal = SIGALRM;
constexpr auto kWakeSeconds = std::chrono::floor<std::chrono::seconds>(Device::kStopLatency);
constexpr timespec kWakePeriod{
    .tv_sec = kWakeSeconds.count(),
    .tv_nsec = std::chrono::nanoseconds(Device::kStopLatency - kWakeSeconds).count()};
timer_t wakeTimer;
bool hasWakeTimer = false;

// The first of SIGINT, SIGTERM and SIGHUP (a closed terminal) lets the device close in order; a
// second one, of any of them, ends the process at once, as that signal does by default. SIGPIPE
// is ignored, so that a write to a pipe whose reader left fails as any failed write does.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void CatchInterrupts() {
  struct sigaction wake {};
  wake.sa_handler = [](int) {};
  sigaction(kWakeSignal, &wake, nullptr);
  sigevent toMainThread{};
  toMainThread.sigev_notify = SIGEV_THREAD_ID;
  toMainThread.sigev_signo = kWakeSignal;
  toMainThread._sigev_un._tid = gettid();  // glibc has no name for it
  hasWakeTimer = timer_create(CLOCK_MONOTONIC, &toMainThread, &wakeTimer) == 0;

  struct sigaction action {};
  action.sa_handler = [](int number) {
    // This one stays the handler of all three, since one that has come already may yet be on its
    // way to it: the first of them sets the flag, whichever thread handles it.
    if (interrupted.exchange(true)) {
      signal(number, SIG_DFL);
      raise(number);  // comes once this returns
      return;
    }
    const itimerspec ticks{.it_interval = kWakePeriod, .it_value = kWakePeriod};
    if (hasWakeTimer) timer_settime(wakeTimer, 0, &ticks, nullptr);
  };
  sigemptyset(&action.sa_mask);
  for (const int number : kEndingSignals) sigaddset(&action.sa_mask, number);
  for (const int number : kEndingSignals) sigaction(number, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

void ListDevices(const Plugin& plugin) {
  for (const Component device : plugin.Devices()) {
    std::cout << device["Serial"].GetText() << "  " << device["Product"].GetText() << "  "
              << device["State"].GetText() << '\n';
  }
}

// What the driver said of a step that did its job all the same, such as a stored value that a
// load, the one at the device's open included, left out.
void ShowWarnings() {
  for (const std::string& warning : TakeWarnings()) {
    std::cerr << "qxhost: warning: " << warning << '\n';
  }
}

void RunSteps(const Plugin& plugin, const Arguments& arguments) {
  const auto open = [&] { return plugin.Open(arguments.serial); };
  StepRunner runner(plugin.FindDevice(arguments.serial), open, std::cout, interrupted);
  for (const Step& step : arguments.steps) {
    try {
      runner.Run(step);
      ShowWarnings();
    } catch (const std::exception&) {
      ShowWarnings();
      if (!interrupted) throw;  // else the interrupt cut it short
    }
    if (interrupted) throw std::runtime_error("interrupted");
  }
  runner.Finish();
}

void Run(const Arguments& arguments) {
  if (arguments.help) {
    std::cout << HelpText();
    return;
  }
  CatchInterrupts();
  const Plugin plugin;
  if (interrupted) throw std::runtime_error("interrupted");  // while the driver was loading
  arguments.list ? ListDevices(plugin) : RunSteps(plugin, arguments);
}

}  // namespace
}  // namespace qx::host

int main(int argc, char** argv) {
  using namespace qx::host;
  try {
    Run(ParseArguments(std::vector<std::string>(argv + 1, argv + argc)));
    if (!std::cout.flush()) {
      throw std::runtime_error(interrupted ? "interrupted" : "cannot write to standard output");
    }
    return kSuccess;
  } catch (const UsageError& error) {
    std::cerr << "qxhost: " << error.what() << "; see qxhost --help\n";
    return kBadUsage;
  } catch (const std::exception& error) {
    std::cerr << "qxhost: " << error.what() << '\n';
    return kStepFailed;
  }
}
