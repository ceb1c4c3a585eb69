/*
 * Checks how the worker thread ends captures: by a result, a reset, a failure or its own
 * departure. The test device can hold captures, release them one at a time, ignore aborts or
 * refuse requests, which fixes the moment at which the reset or close under test happens. Resets
 * and waits that block run on other threads, and their codes are collected afterwards. Most tests
 * end by proving that requests, results and memory blocks are free again or that a new capture
 * succeeds.
 */
#include <gmock/gmock.h>

#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "fixtures/test_driver.h"
#include "support/blocking_call.h"

namespace qx::test {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

class WorkerTest : public testing::Test {
 protected:
  int Reset() const { return driver.Call("ImageRequestReset", 0, 0); }

  // Two captures are held by a device that does not abort them, and a reset waits for them.
  std::future<int> StartStuckReset() {
    camera.Hold();
    camera.IgnoreAborts();
    driver.Single();
    driver.Single();
    camera.AwaitHeld(2);
    auto reset = std::async(std::launch::async, [this] { return Reset(); });
    camera.AwaitAborts(1);
    return reset;
  }

  void ExpectAllFree() const {
    for (const host::Component request : driver["ImagingSubsystem/Requests"].Entries()) {
      EXPECT_EQ(request["State"].GetText(), "Idle") << request.Name();
    }
    EXPECT_EQ(driver.Call("ImageRequestResultQueueElementCount", 0), 0);
    EXPECT_EQ(driver["ImagingSubsystem/ImageMemoryManager/UsedBlocks"].Get(), 0);
  }

  TestDriver driver;
  // Must follow driver, from which it is initialized.
  TestDevice& camera = driver.Camera();
};

TEST_F(WorkerTest, ResetFreesFinishedRunningAndQueuedRequestsButNotTheApplications) {
  // Request 0 is now with the application, which keeps it through the reset.
  ASSERT_EQ(driver.Capture(), 0);
  camera.Hold();
  driver.Single();
  driver.Single();
  camera.AwaitHeld(2);
  // From here on the device takes nothing more, so request 3 stays in the worker's queue.
  camera.AcceptRequests(false);
  ASSERT_EQ(driver.Single(), 3);
  // Ends request 1 alone. The reset then meets one request in each state: 1 finished, 2 running
  // and 3 queued.
  camera.Release();
  camera.AwaitIdle();
  EXPECT_EQ(driver.Request(3)["State"].GetText(), "Waiting");

  EXPECT_EQ(Reset(), 0);
  // Succeeds because the reset left this request to its holder; a request already free would give
  // -2115.
  EXPECT_EQ(driver.Unlock(0), 0);
  ExpectAllFree();
  // The request deleted is 3, and the results are those of 1, which had finished, and 2, which was
  // aborted.
  EXPECT_THAT(driver.LogText(), HasSubstr("1 requests, 2 results deleted, 0 unfinished requests"));
  EXPECT_EQ(driver["Statistics/AbortedRequestsCount"].Get(), 1);
  // An abort by a reset is counted apart from errors.
  EXPECT_EQ(driver["Statistics/ErrorCount"].Get(), 0);

  camera.Hold(false);
  camera.AcceptRequests(true);
  EXPECT_EQ(driver.ResultOf(driver.Capture()), "OK");
}

TEST_F(WorkerTest, ResetEndsWithTheLastRunningCapture) {
  auto reset = StartStuckReset();
  camera.Release();
  camera.AwaitIdle();
  // One of the two captures is still held, so the reset must not have returned.
  EXPECT_EQ(reset.wait_for(0s), std::future_status::timeout);
  camera.Release();
  EXPECT_EQ(reset.get(), 0);
  ExpectAllFree();
}

// A capture queued while the reset waits for the running ones is not the reset's to take back: it
// stays queued, and is captured and comes back once the reset has ended.
TEST_F(WorkerTest, CaptureQueuedDuringAResetIsCapturedOnceItHasEnded) {
  auto reset = StartStuckReset();
  camera.Release();
  // Taken back by the reset, which has therefore cleared its queue already.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (driver.Request(0)["State"].GetText() != "Idle") {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::yield();
  }
  // Requests 2 and 3 have been free for longer than 0, so 2 comes next.
  ASSERT_EQ(driver.Single(), 2);
  camera.Release();
  // A capture taken while the reset goes on would be held, and the reset would wait for it.
  EXPECT_EQ(reset.wait_for(60s), std::future_status::ready);
  // The device still holds what it gets, so request 2 needs a release of its own.
  camera.AwaitHeld(1);
  camera.Release();
  EXPECT_EQ(reset.get(), 0);
  EXPECT_EQ(driver.Wait(), 2);
  EXPECT_EQ(driver.ResultOf(2), "OK");
}

TEST_F(WorkerTest, ResetAbandonsEveryWaitButNoLaterOne) {
  const auto wait = [this] { return driver.Wait(); };
  std::future<int> waits[] = {std::async(std::launch::async, wait),
                              std::async(std::launch::async, wait)};
  // There is no telling when a thread has begun to wait.
  for (auto& result : waits) {
    while (result.wait_for(1ms) != std::future_status::ready) Reset();
    EXPECT_EQ(result.get(), -2135);
  }
  // An ordinary timeout, not -2135, shows that the past resets do not linger.
  EXPECT_EQ(driver.Call("ImageRequestWaitFor", 1, 0), -2119);
}

TEST_F(WorkerTest, LeavingEndsAResetThatStillWaits) {
  auto reset = StartStuckReset();
  driver.StopWorkerThread();
  // Both captures are still held, so it is the end of the thread that lets the reset return.
  EXPECT_EQ(reset.get(), 0);
  EXPECT_EQ(Reset(), -2122);
  EXPECT_THAT(driver.LogText(), HasSubstr("Leaving thread. 2 requests are lost (requests 2(0 "));
}

TEST_F(WorkerTest, WaitForAResultThatBeginsOnceTheWorkerHasLeftEndsAtOnce) {
  driver.StopWorkerThread();
  // Neither the endless wait nor the one without a wait reports a timeout: with no worker, no
  // result can come.
  EXPECT_EQ(driver.Call("ImageRequestWaitFor", -1, 0), -2135);
  EXPECT_EQ(driver.Call("ImageRequestWaitFor", 0, 0), -2135);
}

// Each caller leaves the method before the close takes away what it uses.
TEST(Worker, ClosingEndsTheResetAndEveryWaitForAResult) {
  // Held in an optional so that the test can destroy the driver while the calls are still running.
  std::optional<TestDriver> driver(std::in_place, TestDriverOptions{.resultQueueCount = 2});
  const host::Component methods = (*driver)["Methods"];
  TestDevice& camera = driver->Camera();
  camera.Hold();
  camera.IgnoreAborts();
  driver->Single();
  camera.AwaitHeld(1);
  BlockingCall reset(
      [method = methods["ImageRequestReset"]] { return static_cast<int>(method.Call(0, 0)); });
  camera.AwaitAborts(1);
  std::vector<BlockingCall> waits;
  for (const int queue : {0, 1}) {
    for (const int timeout : {-1, 60'000}) {
      waits.emplace_back([method = methods["ImageRequestWaitFor"], timeout, queue] {
        return static_cast<int>(method.Call(timeout, queue));
      });
    }
  }
  // Closing before all four waits are asleep would test calls that begin too late instead of calls
  // that are interrupted.
  for (const BlockingCall& wait : waits) EXPECT_TRUE(wait.AwaitAsleep());

  driver.reset();
  EXPECT_EQ(reset.Result(), 0);
  for (BlockingCall& wait : waits) EXPECT_EQ(wait.Result(), -2135);
}

TEST_F(WorkerTest, CaptureThatTheDeviceDidNotTakeEndsWithAnErrorAndFreesItsBuffer) {
  camera.SetBehaviour({.onExecute = [](CProcHead&) { throw EDriver("No board", kErrInternal); }});
  // The failure does not show in the return value: the request still comes back through its queue,
  // with the error as its result.
  ASSERT_EQ(driver.Capture(), 0);
  EXPECT_EQ(driver.ResultOf(0), "Error");
  EXPECT_THAT(driver.LogText(), HasSubstr("No board(-2122)"));
  EXPECT_EQ(Reset(), 0);
  driver.Unlock(0);
  ExpectAllFree();

  camera.SetBehaviour({});
  EXPECT_EQ(driver.ResultOf(driver.Capture()), "OK");
}

TEST_F(WorkerTest, RequestWhosePublicationFailsIsStillCountedAndQueued) {
  camera.Hold();
  driver.Single();
  // Without this entry the worker cannot publish the information and meets an exception. It is
  // removed while the capture is held, so that the start is not disturbed.
  CComponentRef{driver.Request(0).Handle()}.RemoveEntry(request_entry::kInfo);
  camera.Release();
  EXPECT_EQ(driver.Wait(), 0);
  EXPECT_EQ(driver["Statistics/FrameCount"].Get(), 1);
  EXPECT_THAT(driver.LogText(), HasSubstr("qx::CDriver::WorkerThread: Exception"));
  EXPECT_EQ(driver.Unlock(0), 0);
}

TEST_F(WorkerTest, FailedRequestDoesNotShowTheImageBefore) {
  // Forces both captures onto the same request; otherwise the second would use request 1, which
  // has no earlier image to show.
  driver.Control()["RequestToUse"].Set(0);
  driver.Unlock(driver.Capture());
  camera.Hold();
  driver.Single();
  camera.Release(TRequestResult::kTimeout);
  ASSERT_EQ(driver.Wait(), 0);
  EXPECT_EQ(driver.ResultOf(0), "Timeout");
  EXPECT_EQ(driver.Request(0)["Image/Data"].Get<void*>(), nullptr);
  EXPECT_EQ(driver.Request(0)["Image/Size"].Get(), 0);
  EXPECT_EQ(driver.StepResultOf(0, "Buffer"), "Skipped");
}

TEST(Worker, CaptureWaitsForABlockThatTheApplicationGivesBack) {
  // The eight requests must outnumber the blocks of the pool, so that it is memory that runs out
  // and not requests.
  TestDriver driver({.requestCount = 8, .captureMemorySize = 6 * 1024});
  driver["ImagingSubsystem/ImageMemoryManager/Mode"].Set("UsePool");
  const int blocks = driver["ImagingSubsystem/ImageMemoryManager/Pool/PoolBlockCount"].Get();
  for (int i = 0; i < blocks; ++i) ASSERT_EQ(driver.Capture(), i);

  // The request is accepted without a block and waits in the worker; it neither fails nor
  // finishes.
  ASSERT_EQ(driver.Single(), blocks);
  EXPECT_EQ(driver.Call("ImageRequestWaitFor", 10, 0), -2119);
  // Gives back a block from the middle, not the oldest: the waiting capture can use whichever
  // comes free.
  driver.Unlock(1);
  ASSERT_EQ(driver.Wait(), blocks);
  EXPECT_EQ(driver.ResultOf(blocks), "OK");
}

}  // namespace
}  // namespace qx::test
