/*
 * Feeds the estimator sequences of stamps and frame numbers and compares the resulting rate and
 * the number of lost frames. With numbers, losses come from the gaps between them; without, they
 * are derived from the intervals once a steady period is established.
 */
#include "driver/statistics/frame_rate_estimator.h"

#include <gtest/gtest.h>

#include <vector>

namespace qx {
namespace {

struct Frame {
  int interval_ms;
  std::int64_t number = -1;
};

// Frames without numbers: a first one, and six intervals that establish a period of 250 ms.
std::vector<Frame> AfterSteadyRun(Frame next) {
  std::vector<Frame> frames = {{10'000}};
  frames.insert(frames.end(), 6, {250});
  frames.push_back(next);
  return frames;
}

TEST(FrameRateEstimator, FindsThePeriodAndTheLostFrames) {
  // A new interval weighs one tenth: 40 ms followed by 140 ms gives 0.9 * 40 + 0.1 * 140 = 50 ms.
  // Without numbers, 1000 ms at a period of 250 ms means 1000 / 250 - 1 = 3 lost frames, while
  // 6000 ms counts as a pause and discards the period.
  const struct {
    const char* name;
    std::vector<Frame> frames;
    double period;  // 0: none
    std::uint32_t lost;
  } kCases[] = {
      {"one frame", {{1000, 0}}, 0, 0},
      {"steady", {{1000, 0}, {40, 1}, {40, 2}, {40, 3}}, 0.04, 0},
      {"smoothed", {{1000, 0}, {40, 1}, {140, 2}}, 0.05, 0},
      {"gap", {{1000, 5}, {120, 8}}, 0.12, 2},
      {"repeated and lower numbers", {{1000, 5}, {40, 5}, {40, 2}}, 0.04, 0},
      {"stamp goes back", {{1000, 0}, {40, 1}, {-500, 3}, {40, 2}}, 0.04, 1},
      {"unconfirmed", {{1000}, {40}, {40}, {40}, {40}, {40}}, 0, 0},
      {"confirmed", {{1000}, {40}, {44}, {36}, {40}, {40}, {48}}, 0.04, 0},
      {"run broken", {{1000}, {40}, {40}, {40}, {100}, {40}, {40}, {40}}, 0, 0},
      {"short gap", AfterSteadyRun({1000}), 0.325, 3},
      {"long gap", AfterSteadyRun({4000}), 0.625, 15},
      {"pause", AfterSteadyRun({6000}), 0, 0},
  };
  for (const auto& [name, frames, period, lost] : kCases) {
    FrameRateEstimator estimator;
    std::int64_t stamp_us = 0;
    for (const Frame frame : frames) {
      estimator.Update(stamp_us += frame.interval_ms * 1000, frame.number);
    }
    EXPECT_NEAR(estimator.FramesPerSecond(), period ? 1 / period : 0, 1e-9) << name;
    EXPECT_EQ(estimator.LostFrames(), lost) << name;
  }
}

TEST(FrameRateEstimator, GoesByTheHostsClockWithoutStampsAndThenComparesNoNumbers) {
  FrameRateEstimator estimator;
  // A stamp of 0 means none. The numbers jump by 10, yet no loss may be counted from them.
  for (std::int64_t number = 0; estimator.FramesPerSecond() == 0; number += 10) {
    estimator.Update(0, number);
  }
  EXPECT_GT(estimator.FramesPerSecond(), 0);
  EXPECT_EQ(estimator.LostFrames(), 0u);
}

}  // namespace
}  // namespace qx
