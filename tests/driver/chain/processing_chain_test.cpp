#include <gmock/gmock.h>

#include <atomic>

#include "fixtures/host_view.h"
#include "fixtures/scripted_step.h"

namespace qx::test {
namespace {

using enum ChainPosition;
using testing::ElementsAre;
using testing::HasSubstr;

// Notes what is called, and in which order.
class WitnessStep final : public CFuncObj {
 public:
  WitnessStep(CDriver& owner, std::string name, std::string& calls)
      : CFuncObj(owner, std::move(name)), calls_(calls) {}

  int Prepare(CProcHead& request) override {
    calls_ += Name();
    return PreparePrevious(request);
  }
  int Execute(CProcHead& request) override {
    calls_ += Name();
    request.RecordStepResult(StepNumber(), TImageProcessingResult::kNotApplicable);
    request.RecordStepResult(StepNumber(), TImageProcessingResult::kFailed);
    return ExecuteNext(request);
  }
  void Update() override { calls_ += Name(); }

 private:
  std::string& calls_;
};

TEST(ProcessingChain, RunsItsStepsAsTheyAreLinkedAndUpdatesThemByTheirIds) {
  std::string calls;
  TestDriver driver({.customSteps = [&](CDriver& owner) {
    std::vector<FuncObjInsertion> steps;
    const auto add = [&](const char* name, ChainPosition after, ChainPosition id) {
      steps.push_back({std::make_unique<WitnessStep>(owner, name, calls), after, id});
    };
    add("c", kDevice, kLUT);
    add("a", kDevice, kRotate);
    add("b", kRotate, kMirror);
    add("x", kFlatField, kTapSort);
    steps.push_back({nullptr, kDevice, kWatermark});
    return steps;
  }});
  EXPECT_EQ(std::exchange(calls, {}), "cba");
  EXPECT_THAT(driver.LogText(), HasSubstr("Invalid insertion position(6)"));
  EXPECT_THAT(driver.LogText(), HasSubstr("Invalid custom filter pointer"));
  EXPECT_THAT(ShownNames(driver.Request(0)["Info/ImageProcessingResults"]),
              ElementsAre("a", "b", "c", "Buffer"));
  EXPECT_EQ(driver.StepResultOf(0, "b"), "NotActive");

  ASSERT_EQ(driver.Capture(), 0);
  EXPECT_EQ(calls, "cbaabc");
  EXPECT_EQ(driver.StepResultOf(0, "b"), "NotApplicable");
  EXPECT_EQ(driver.StepResultOf(0, "Buffer"), "Applied");
}

TEST(ProcessingChain, ReportsAnIdThatIsTakenAndNoLongerMovesItsTail) {
  std::string calls;
  TestDriver driver({.customSteps = [&](CDriver& owner) {
    std::vector<FuncObjInsertion> steps;
    steps.push_back({std::make_unique<WitnessStep>(owner, "a", calls), kDevice, kBuffer});
    // Linked behind the buffer step, but the chain is corrupt by now: the tail stays.
    steps.push_back({std::make_unique<WitnessStep>(owner, "b", calls), kBuffer, kLUT});
    return steps;
  }});
  EXPECT_THAT(driver.LogText(), HasSubstr("List of function objects has been corrupted!"));
  EXPECT_THAT(driver.LogText(), HasSubstr(": 7: "));  // the second check lists "b" too
  EXPECT_EQ(std::exchange(calls, {}), "b");           // registered, so it is updated
  EXPECT_EQ(driver.ResultOf(driver.Capture()), "OK");
  EXPECT_EQ(calls, "aa");  // prepared from the buffer step, and executed up to it
}

TEST(ProcessingChain, EndsARequestThatAStepFailsOnceAndWithoutItsBuffer) {
  const ScriptedStep::Script kFailures[] = {
      [](ScriptedStep&, CProcHead&) { throw EImageProcessing("Broken"); },
      [](ScriptedStep&, CProcHead&) { throw std::bad_alloc(); },
      [](ScriptedStep&, CProcHead& request) { request.layout->ReleaseBuffer(); },
  };
  for (const auto& failure : kFailures) {
    TestDriver driver(WithScripts({failure}, {.captureMemorySize = 1000}));
    for (int i = 0; i < 10; ++i) {
      const int request = driver.Capture();
      ASSERT_EQ(request, i % 4);
      ASSERT_EQ(driver.ResultOf(request), "Error");
      ASSERT_EQ(driver.Request(request)["Image/Size"].Get(), 0);
      driver.Unlock(request);
    }
  }
}

TEST(ProcessingChain, DoesNotFinishARequestAgainWhenAStepFailsAfterHandingItOn) {
  TestDriver driver(WithScripts({[](ScriptedStep& step, CProcHead& request) {
    step.Next()->Execute(request);
    throw EImageProcessing("Too late");
  }}));
  ASSERT_EQ(driver.Capture(), 0);
  ASSERT_EQ(driver.Capture(), 1);
  EXPECT_EQ(driver.ResultOf(0), "OK");
}

TEST(ProcessingChain, TrialRequestsAndCapturesTakeTurnsInTheSteps) {
  std::atomic<int> inside = 0;
  std::atomic<bool> overlapped = false;
  TestDriver driver(WithScripts({[&](ScriptedStep&, CProcHead&) {
    if (++inside > 1) overlapped = true;
    std::this_thread::yield();
    --inside;
  }}));
  const int trial = driver.AddSetting("Trial");
  driver.Control("Trial")["Mode"].Set("Trial");
  for (int i = 0; i < 200; ++i) {
    for (const int control : {0, trial, 0, trial}) ASSERT_GE(driver.Single(control), 0);
    for (int k = 0; k < 4; ++k) ASSERT_EQ(driver.Unlock(driver.Wait()), 0);
  }
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(driver.Request(0)["Result"].GetText(), "OK");
  EXPECT_EQ(driver["Statistics/LostImagesCount"].Get(), 0);
}

TEST(BufferStep, DropsThePaddingOfLinesThatItCopies) {
  TestImage padded = TestImage::Noise(ibpfMono8, 16, 3);
  padded.format = ibpfRGB888Packed;
  padded.width = 5;
  TestDriver driver;
  driver.Camera().SetImage(padded);
  const TestImage output = driver.ImageOf(driver.Capture());

  ASSERT_EQ(output.linePitch, 15);
  ASSERT_EQ(output.bytes.size(), 45u);
  for (int i = 0; i < 45; ++i) EXPECT_EQ(output.bytes[i], padded.bytes[i / 15 * 16 + i % 15]) << i;
}

TEST(FuncObj, MapsDestinationCodesToBufferFormats) {
  const std::pair<int, int> kRenumbered[] = {{0, -1},  {1, 0},   {2, 1},   {9, 2},  {10, 9},
                                             {13, 12}, {14, 13}, {17, 16}, {19, 18}};
  for (const auto& [code, format] : kRenumbered) EXPECT_EQ(CFuncObj::ToBufferFormat(code), format);
  for (int code = 20; code <= 30; ++code) EXPECT_EQ(CFuncObj::ToBufferFormat(code), code);
  for (const int code : {-1, 11, 12, 31}) {
    EXPECT_THROW(CFuncObj::ToBufferFormat(code), EInternalError);
  }
}

}  // namespace
}  // namespace qx::test
