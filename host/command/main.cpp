// qxhost: lists devices, reads and changes their properties, and captures frames.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string_view>

#include "host/command/arguments.h"
#include "host/command/printing.h"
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

pid_t mainThread = 0;
// How /proc shows a thread that waits in a write to standard output or error.
char writeToOutput[24];
char writeToError[24];

// A write of a driver's thread to standard output or error may block as well, as its log lines
// into a pipe that nobody reads, and the device cannot close while that thread waits. Each tick
// after the interrupt ends such waits too; the driver then drops the log lines that would wait.
// Only system calls, so that a handler may call it.
void WakeWritersOfStandardStreams() {
  const int tasks = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (tasks < 0) return;
  alignas(dirent64) char entries[4096];
  for (ssize_t size; (size = getdents64(tasks, entries, sizeof entries)) > 0;) {
    for (ssize_t at = 0; at < size;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      pid_t thread = 0;
      for (const char* digit = entry->d_name; *digit >= '0' && *digit <= '9'; ++digit) {
        thread = thread * 10 + (*digit - '0');
      }
      if (thread == 0 || thread == mainThread) continue;
      // As "1 0x2 ...": the call that the thread is in, and its first argument.
      char path[sizeof entry->d_name + sizeof "/syscall"];
      const std::size_t length = strnlen(entry->d_name, sizeof entry->d_name);
      std::memcpy(path, entry->d_name, length);
      std::memcpy(path + length, "/syscall", sizeof "/syscall");
      const int file = openat(tasks, path, O_RDONLY | O_CLOEXEC);
      if (file < 0) continue;
      char call[32] = {};
      const ssize_t read = ::read(file, call, sizeof call - 1);
      close(file);
      const std::string_view text(call, read > 0 ? read : 0);
      if (text.starts_with(writeToOutput) || text.starts_with(writeToError)) {
        syscall(SYS_tgkill, getpid(), thread, kWakeSignal);
      }
    }
  }
  close(tasks);
}

void CatchInterrupts() {
  mainThread = gettid();
  std::snprintf(writeToOutput, sizeof writeToOutput, "%d 0x%x ", SYS_write, STDOUT_FILENO);
  std::snprintf(writeToError, sizeof writeToError, "%d 0x%x ", SYS_write, STDERR_FILENO);
  struct sigaction wake {};
  wake.sa_handler = [](int) {
    const int error = errno;  // of the call that the signal cut short
    if (interrupted && gettid() == mainThread) WakeWritersOfStandardStreams();
    errno = error;
  };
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

void StopWakeTicks() {
  const itimerspec none{};
  if (hasWakeTimer) timer_settime(wakeTimer, 0, &none, nullptr);
}

void ListDevices(const Plugin& plugin) { PrintDevices(std::cout, std::cerr, plugin.Devices()); }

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
      const int reason = errno;
      throw std::runtime_error(interrupted ? "interrupted"
                                           : std::string("cannot write to standard output: ") +
                                                 std::strerror(reason));
    }
    // Also one that came while the device closed or the driver was unloaded, after the last step.
    if (interrupted) throw std::runtime_error("interrupted");
    return kSuccess;
  } catch (const UsageError& error) {
    std::cerr << "qxhost: " << error.what() << "; see qxhost --help\n";
    return kBadUsage;
  } catch (const std::exception& error) {
    // The last word waits for its reader, as the wake ticks would end it where standard error is
    // a pipe that the log's lines have filled.
    StopWakeTicks();
    std::cerr << "qxhost: " << error.what() << '\n';
    return kStepFailed;
  }
}
