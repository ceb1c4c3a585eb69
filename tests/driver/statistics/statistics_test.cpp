/*
 * Drives captures through a camera that holds them until told how each one ends, then reads the
 * statistics properties. Rates drop to zero once the worker is idle, so the fixture always keeps a
 * capture pending, whereas the last test lets the camera run dry and waits for that drop.
 */
#include <gtest/gtest.h>

#include "fixtures/test_driver.h"
#include "runtime/property/method_bridge.h"

namespace qx::test {
namespace {

using enum TRequestResult;

class StatisticsTest : public testing::Test {
 protected:
  StatisticsTest() { driver.Camera().Hold(); }

  // One capture stays under way, so that the worker never counts as idle.
  void Finish(std::initializer_list<TRequestResult> results) {
    if (!std::exchange(started_, true)) driver.Single();
    for (const TRequestResult result : results) {
      driver.Single();
      // Waiting for two held captures before releasing one guarantees that another is still
      // pending when the result is counted.
      driver.Camera().AwaitHeld(2);
      driver.Camera().Release(result);
      driver.Unlock(driver.Wait());
    }
  }
  double Value(const std::string& name) const { return driver["Statistics"][name].Get<double>(); }

  TestDriver driver;

 private:
  bool started_ = false;
};

TEST_F(StatisticsTest, RatesFollowTheGoodFramesAlone) {
  Finish({kOK, kOK, kOK, kOK, kOK, kTimeout, kRequestAborted, kNoBufferAvailable, kOK});
  EXPECT_DOUBLE_EQ(Value("FramesPerSecond"), 25);
  EXPECT_DOUBLE_EQ(Value("BandwidthConsumed"), 256 * 25 / 1000.0);
  EXPECT_EQ(Value("FrameCount"), 9);
  EXPECT_EQ(Value("ErrorCount"), 3);
  EXPECT_EQ(Value("TimedOutRequestsCount"), 1);
  EXPECT_EQ(Value("AbortedRequestsCount"), 1);
  EXPECT_EQ(Value("LostImagesCount"), 0);
  EXPECT_GT(Value("CaptureTime_s"), 0);

  driver.Camera().SetImage({ibpfMono8, 1256, 1});
  Finish({kOK, kOK});  // the first was prepared with the old picture
  // The mean covers the last five good frames, of which only one has the new size: 2280 / 5 = 456
  // bytes, or 11.4 at 25 frames per second.
  EXPECT_DOUBLE_EQ(Value("BandwidthConsumed"), (4 * 256 + 1256) / 5 * 25 / 1000.0);
  driver.Camera().SkipFrames(2);
  Finish({kOK});
  EXPECT_EQ(Value("LostImagesCount"), 2);
}

TEST_F(StatisticsTest, AveragesTheMissingDataThatIsKnown) {
  // -1 stands for an unknown share: the frame counts as incomplete but stays out of the average,
  // which is (10 + 20) / 2.
  for (const double missing : {10.0, 20.0, -1.0, 0.0}) {
    driver.Camera().SetBehaviour({.missingData_pc = missing});
    driver.Single();
    driver.Camera().Release(missing != 0 ? kFrameIncomplete : kOK);
    driver.Unlock(driver.Wait());
  }
  EXPECT_EQ(Value("FramesIncompleteCount"), 3);
  EXPECT_EQ(Value("MissingDataAverage_pc"), 15);
}

TEST_F(StatisticsTest, ResetStartsEverythingFromZero) {
  Finish({kOK, kTimeout});
  // Makes the lost count differ from 0 before the reset, so that the loop below proves something
  // for it too.
  driver.Camera().SkipFrames(2);
  Finish({kOK});
  EXPECT_EQ(driver["Statistics/ResetStatistics"].Call(), 0);
  for (const host::Component entry : driver["Statistics"].Entries()) {
    EXPECT_TRUE(!IsProperty(entry.Type()) || entry.Get<double>() == 0) << entry.Name();
  }
  Finish({kTimeout});
  for (const char* name : {"FrameCount", "ErrorCount", "TimedOutRequestsCount"}) {
    EXPECT_EQ(Value(name), 1) << name;
  }
  EXPECT_EQ(Value("LostImagesCount"), 0);
}

// Sets an event when a value that was not 0 becomes so.
struct DropWatcher {
  LogMsgWriter& Log() const { return ProcessLog(); }
  void Changed(CComponentRef property) {
    const double value = property.ReadDouble();
    // The exchange has to come first, so that last is updated on every call.
    if (std::exchange(last, value) != 0 && value == 0) dropped.Set();
  }

  double last = 0;
  CEvent dropped;
};

TEST(Statistics, RatesDropToZeroWhenFramesStop) {
  // Declared before the driver and so destroyed after it, since the driver's callback refers to
  // the watcher until the end.
  DropWatcher watcher;
  TestDriver driver;
  CComponentRef{driver["Statistics/BandwidthConsumed"].Handle()}.AttachHandler(
      AddMethod<&DropWatcher::Changed>(driver.GetCallbackList(), watcher, {.name = "Watch@ii"}));
  driver.Camera().Hold();
  driver.Single();
  driver.Single();
  driver.Camera().AwaitHeld(2);
  driver.Camera().Hold(false);

  ASSERT_EQ(watcher.dropped.Wait(Timeout{60'000}), WaitResult::kSignalled);
  // Both rates must be 0 by the time the bandwidth reports it, while the count of frames stays.
  EXPECT_EQ(driver["Statistics/FramesPerSecond"].Get<double>(), 0);
  EXPECT_EQ(driver["Statistics/FrameCount"].Get(), 2);
}

}  // namespace
}  // namespace qx::test
