/*
 * Checks that pushes ring the doorbell once however many there are, and that a closed queue still
 * delivers what it holds before it reports kAborted, even to a caller that would wait endlessly.
 */
#include "driver/request/queue.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(Queue, ClosedQueueRefusesNewItemsButHandsOutItsOwn) {
  Doorbell pushed;
  CQueue<int> queue(&pushed);
  int item = 0;
  EXPECT_EQ(queue.Pop(Timeout{1}, item), PopResult::kTimeout);
  EXPECT_TRUE(queue.Push(1) && queue.Push(2));
  EXPECT_TRUE(pushed.Wait(Timeout::zero()));
  EXPECT_FALSE(pushed.Wait(Timeout::zero()));

  queue.Close();
  EXPECT_FALSE(queue.Push(3));
  for (const int expected : {1, 2}) {
    EXPECT_EQ(queue.Pop(kInfinite, item), PopResult::kItem);
    EXPECT_EQ(item, expected);
  }
  EXPECT_EQ(queue.Pop(kInfinite, item), PopResult::kAborted);
}

}  // namespace
}  // namespace qx
