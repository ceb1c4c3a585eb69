// A board's microsecond clock, which starts with the board. Any thread may call.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace qx::board {

using Clock = std::chrono::steady_clock;

class BoardClock {
 public:
  std::uint64_t At(Clock::time_point time) const {
    return held_ ? value_.load() : (time - start_) / std::chrono::microseconds(1);
  }

  std::uint64_t Read() { return held_ ? value_.fetch_add(step_) : At(Clock::now()); }

  // From now on only Read moves the clock, by `step` each time.
  void Hold(std::uint64_t value, std::uint64_t step) {
    value_ = value;
    step_ = step;
    held_ = true;
  }

 private:
  const Clock::time_point start_ = Clock::now();
  std::atomic<bool> held_ = false;
  std::atomic<std::uint64_t> value_ = 0;
  std::atomic<std::uint64_t> step_ = 0;
};

}  // namespace qx::board
