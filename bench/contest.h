// How a case is timed and entered with Google Benchmark.
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace qx::bench {

// How long the cases run. The default only proves that they do.
struct Effort {
  int rounds = 1;
  int framesPerTurn = 1;
  std::chrono::milliseconds warmUp{0};
  int longRunFrames = 200;
};

inline constexpr Effort kFullEffort{7, 9, std::chrono::milliseconds{30}, 100'000};

// The counters that the report puts into its table of ratios. Times are in milliseconds.
inline constexpr char kDriver[] = "driver";
inline constexpr char kOpenCv[] = "OpenCV";
inline constexpr char kLibyuv[] = "libyuv";
inline constexpr char kCopy[] = "copy";
inline constexpr char kTarget[] = "target";
// A case with these two is timed with and without other threads on half the cores.
inline constexpr char kIdle[] = "idle";
inline constexpr char kBusy[] = "busy";

double MillisecondsOf(const auto& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

struct Contender {
  std::string name;
  std::function<double()> timeFrame;
  bool busy = false;  // half the cores are kept busy during its turns
};

// Threads of the benchmark's own that spin on half the processors, as an application's analysis
// would beside the driver, from construction to destruction.
class BusyCores {
 public:
  BusyCores();
  BusyCores(const BusyCores&) = delete;
  ~BusyCores();

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// The contenders take turns, so that a change in the machine's load meets them all. Each turn
// starts with untimed frames, during which the threads of the one before stop spinning and the
// driver sees the load of a busy turn. Leaves each one's median in the counter of its name.
void RunContest(benchmark::State& state, const Effort& effort,
                const std::vector<Contender>& contenders);

// What `run` throws fails the case.
void AddCase(const std::string& name, std::function<void(benchmark::State&)> run);

}  // namespace qx::bench
