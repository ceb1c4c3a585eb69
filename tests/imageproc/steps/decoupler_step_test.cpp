/*
 * Tests a step that takes requests off the device's hands while the step behind it is slow. A
 * script stands in for that later step and is gated by two events: `stalled` reports that a
 * request has entered it, `proceed` lets it go on. A test typically piles up requests behind the
 * closed gate, opens it, and then reads per request what the decoupler and the step behind it
 * recorded. Which requests count as backlog depends on that order.
 */
#include "imageproc/steps/decoupler_step.h"

#include <gmock/gmock.h>

#include <future>

#include "fixtures/scripted_step.h"
#include "imageproc/steps/step_table.h"

namespace qx::test {
namespace {

using testing::ElementsAre;

// The step behind the decoupler stalls on its first request, so that a backlog builds up.
class Decoupler : public testing::Test {
 protected:
  // Request 0 is being processed, and 1 to 3 wait in the decoupler.
  void BuildBacklog() {
    // Request 0 has to be inside the script before the others are made, or it would be part of the
    // backlog itself.
    driver.Single();
    stalled.Wait();
    driver.Camera().Hold();
    for (int i = 1; i <= 3; ++i) driver.Single();
    driver.Camera().AwaitHeld(3);
    driver.Camera().Hold(false);
    driver.Camera().AwaitIdle();  // the device is not held up by the stall
  }

  // Call it once after BuildBacklog(): it opens the gate and waits for exactly the requests 0 to
  // 3, in that order. A request whose Step0 was skipped must still end with "OK".
  std::vector<std::string> ResultsOfTheStep() {
    proceed.Set();
    std::vector<std::string> results;
    for (int request = 0; request <= 3; ++request) {
      EXPECT_EQ(driver.Wait(), request);
      EXPECT_EQ(driver.ResultOf(request), "OK");
      EXPECT_EQ(driver.StepResultOf(request, "Decoupler"), "Applied");
      results.push_back(driver.StepResultOf(request, "Step0"));
    }
    return results;
  }

  void ProcessLatestOnly() const {
    driver["System/ImageProcessingControl/ImageProcessingMode"].Set("ProcessLatestOnly");
  }

  CEvent stalled;
  // Manual, so that one Set() also lets the requests after the first one through.
  CEvent proceed{EventReset::kManual};
  int processed = 0;
  bool fails = false;
  // Declared last because the script uses the members above: they are built before the driver and
  // destroyed after it.
  TestDriver driver{WithScripts({[this](ScriptedStep&, CProcHead&) {
                                  stalled.Set();
                                  proceed.Wait();
                                  ++processed;
                                  if (fails) throw EImageProcessing("Broken");
                                }},
                                {.steps = StandardSteps().first(1), .decoupler = true})};
};

TEST_F(Decoupler, ProcessesAWholeBacklogInOrderByDefault) {
  BuildBacklog();
  EXPECT_THAT(ResultsOfTheStep(), testing::Each("Applied"));
}

TEST_F(Decoupler, DeliversTheOlderImagesOfABacklogAsCaptured) {
  ProcessLatestOnly();
  const TestImage picture = TestImage::Noise(ibpfMono8, 16, 16);
  driver.Camera().SetImage(picture);
  BuildBacklog();
  // Request 0 was already in the step and 3 is the newest, so just 1 and 2 are passed over.
  EXPECT_THAT(ResultsOfTheStep(), ElementsAre("Applied", "Skipped", "Skipped", "Applied"));
  EXPECT_TRUE(driver.ImageOf(1) == picture);
}

TEST_F(Decoupler, NeverBypassesACalibrationImage) {
  ProcessLatestOnly();
  driver.Camera().SetBehaviour({.onExecute = [](CProcHead& request) {
    request.negotiation.mustBeProcessed = request.Number() == 1;
  }});
  BuildBacklog();
  EXPECT_THAT(ResultsOfTheStep(), ElementsAre("Applied", "Applied", "Skipped", "Applied"));
}

TEST_F(Decoupler, FinishesItsBacklogWhenClosedAndFailsLaterRequests) {
  BuildBacklog();
  // Closed from a second thread, because the gate is still shut and a Close() that waits for the
  // backlog would block the Set() below.
  auto closed = std::async(std::launch::async, [&] { driver.DeviceObject().Next()->Close(); });
  proceed.Set();
  closed.get();
  EXPECT_EQ(processed, 4);

  driver.Call("ImageRequestReset", 0, 0);
  const int late = driver.Capture();
  EXPECT_EQ(driver.ResultOf(late), "Error");
  EXPECT_EQ(driver.StepResultOf(late, "Decoupler"), "Failed");
}

TEST_F(Decoupler, OutlivesAStepThatRaises) {
  proceed.Set();
  // The failing round comes first, so that the second one shows the queue still being served after
  // an exception.
  for (const bool failing : {true, false}) {
    fails = failing;
    EXPECT_EQ(driver.ResultOf(driver.Capture()), failing ? "Error" : "OK");
  }
}

TEST_F(Decoupler, RecordsItsResultInTheFrameThatItQueued) {
  proceed.Set();
  // Pins each capture to request 0, so that `result`, looked up once, stays the entry to read. The
  // request must be unlocked before it can be used again.
  driver.Control()["RequestToUse"].Set(0);
  const host::Component result = driver.Request(0)["Info/ImageProcessingResults/Decoupler"];
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(driver.Capture(), 0);
    ASSERT_EQ(result.GetText(), "Applied");
    driver.Unlock(0);
  }
}

}  // namespace
}  // namespace qx::test
