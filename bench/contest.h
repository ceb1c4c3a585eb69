// How a case is timed and entered with Google Benchmark.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>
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

double MillisecondsOf(const auto& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

struct Contender {
  std::string name;
  std::function<double()> timeFrame;
};

// The contenders take turns, so that a change in the machine's load meets them all. Each turn
// starts with untimed frames, during which the threads of the one before stop spinning. Leaves each
// one's median in the counter of its name.
void RunContest(benchmark::State& state, const Effort& effort,
                const std::vector<Contender>& contenders);

// What `run` throws fails the case.
void AddCase(const std::string& name, std::function<void(benchmark::State&)> run);

}  // namespace qx::bench
