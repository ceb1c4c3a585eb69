/*
 * Times contenders in alternating rounds and keeps their medians, loads half the processors for
 * busy turns, and registers cases so that an exception ends them as errors.
 */
#include "bench/contest.h"

#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <thread>

#include "imageproc/base/line_blocks.h"

namespace qx::bench {

void RunContest(benchmark::State& state, const Effort& effort,
                const std::vector<Contender>& contenders) {
  using Clock = std::chrono::steady_clock;
  std::map<std::string, std::vector<double>> times;
  for (int round = 0; round < effort.rounds; ++round) {
    for (const auto& [name, timeFrame, busy] : contenders) {
      // Lives for one turn: its destructor joins the spinning threads before the next contender
      // starts.
      std::optional<BusyCores> load;
      if (busy) load.emplace();
      for (const auto warm = Clock::now() + effort.warmUp; Clock::now() < warm;) timeFrame();
      std::generate_n(std::back_inserter(times[name]), effort.framesPerTurn, timeFrame);
    }
  }
  for (auto& [name, samples] : times) {
    std::ranges::sort(samples);
    // Full effort gives 7 x 9 = 63 samples, so index 31 is the middle one. An even count takes the
    // upper of the two middle samples.
    state.counters[name] = samples[samples.size() / 2];
  }
}

BusyCores::BusyCores() {
  for (int i = 0; i < GetProcessorCount() / 2; ++i) {
    threads_.emplace_back([this] {
      while (!stop_.load(std::memory_order_relaxed)) {
      }
    });
  }
}

BusyCores::~BusyCores() {
  stop_ = true;
  for (std::thread& thread : threads_) thread.join();
}

void AddCase(const std::string& name, std::function<void(benchmark::State&)> run) {
  const auto guarded = [run = std::move(run)](benchmark::State& state) {
    while (state.KeepRunning()) {
      try {
        run(state);
      } catch (const std::exception& error) {
        state.SkipWithError(error.what());
      }
    }
  };
  // One iteration is enough, since RunContest does the repeating.
  benchmark::RegisterBenchmark(name.c_str(), guarded)->Iterations(1);
}

}  // namespace qx::bench
