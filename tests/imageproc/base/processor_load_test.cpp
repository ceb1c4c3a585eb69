#include "imageproc/base/processor_load.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace qx {
namespace {

TEST(ProcessorLoad, ThreadsThatKeepProcessorsBusyAreLeftTheirs) {
  constexpr int kProcessors = 64;
  constexpr int kSpinners = 2;
  std::atomic<bool> stop{false};
  std::vector<std::jthread> spinners;
  for (int i = 0; i < kSpinners; ++i) {
    spinners.emplace_back([&] {
      while (!stop.load(std::memory_order_relaxed)) {
      }
    });
  }
  // Every reading counts the spinners, so the average reaches them after a few.
  while (FreeProcessors(kProcessors) > kProcessors - kSpinners) CountRunnableBeside(1);
  stop = true;
  EXPECT_GE(FreeProcessors(kProcessors), 1);
  EXPECT_EQ(FreeProcessors(1), 1);
}

}  // namespace
}  // namespace qx
