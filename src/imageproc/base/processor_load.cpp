#include "imageproc/base/processor_load.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>

namespace qx {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kReadingInterval = std::chrono::milliseconds{1};
// A change of load shows after a few readings, a passing process hardly.
constexpr double kWeightOfAReading = 0.25;
// A team that changes its size ends threads or starts new ones, so the count of others moves only
// when the average has left it by this much.
constexpr double kSteadiness = 0.75;

// The runnable threads of the whole system, the caller included; -1 where that is not known.
int RunnableThreads() {
  // Open for the process's life, so that a reading is one system call.
  static const int file = open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
  char text[128];
  const ssize_t length = file < 0 ? -1 : pread(file, text, sizeof text, 0);
  if (length <= 0) return -1;
  // "0.52 2.70 2.64 9/236 25940": the fourth field starts with the count.
  const char* field = text;
  const char* const end = text + length;
  for (int spaces = 0; spaces < 3 && field != end; ++field) spaces += *field == ' ';
  int runnable = -1;
  std::from_chars(field, end, runnable);
  return runnable;
}

struct Estimate {
  Clock::time_point due{};
  double average = 0;
  int others = 0;
};

thread_local Estimate estimate;

}  // namespace

int FreeProcessors(int processors) { return std::max(processors - estimate.others, 1); }

void CountRunnableBeside(int team) {
  const Clock::time_point now = Clock::now();
  if (now < estimate.due) return;
  estimate.due = now + kReadingInterval;
  const int runnable = RunnableThreads();
  if (runnable < 0) return;
  estimate.average += kWeightOfAReading * (std::max(runnable - team, 0) - estimate.average);
  if (std::abs(estimate.average - estimate.others) > kSteadiness) {
    estimate.others = static_cast<int>(std::lround(estimate.average));
  }
}

}  // namespace qx
