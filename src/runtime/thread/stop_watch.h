// Measures time on the steady clock, from construction on.
#pragma once

#include <chrono>
#include <utility>

namespace qx {

class CStopWatch {
 public:
  // Both in seconds.
  double Elapsed() const { return Seconds(Clock::now() - start_).count(); }
  double ElapsedAndRestart() {
    const Clock::time_point previous = std::exchange(start_, Clock::now());
    return Seconds(start_ - previous).count();
  }

 private:
  using Clock = std::chrono::steady_clock;
  using Seconds = std::chrono::duration<double>;

  Clock::time_point start_ = Clock::now();
};

}  // namespace qx
