/*
 * Drives the request methods through a test driver and compares request numbers, error codes and
 * texts. A request goes from free to captured, to a result queue, to the application and, by
 * Unlock, back to the end of the free ones. Single returns the number of the request it started or
 * a negative code, Wait returns the next finished one, and Capture yields a finished request in
 * one call. Tests that need a request to stay busy let the camera hold it. The last test runs all
 * this from several threads while system settings change.
 */
#include <gmock/gmock.h>

#include <future>

#include "fixtures/host_view.h"
#include "fixtures/test_driver.h"

namespace qx::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

TEST(RequestMethods, HandOutEachRequestOnceAndInTheOrderOfTheirRelease) {
  TestDriver driver;
  // Four requests exist by default, so the fifth call finds none.
  for (const int expected : {0, 1, 2, 3, -2118}) EXPECT_EQ(driver.Single(), expected);
  EXPECT_EQ(host::LastErrorText(-2118), "There is currently no free request available");
  // With no request free, this is reported before the number 99 is looked at; compare -2116 for an
  // invalid number in the next test.
  EXPECT_EQ(driver.Call("ImageRequestConfigure", 99), -2118);
  // Running out of requests is an ordinary answer to the caller and leaves no trace in the log.
  EXPECT_EQ(driver.LogText().find("ImageRequest"), std::string::npos);

  for (const int expected : {0, 1, 2, 3}) EXPECT_EQ(driver.Wait(), expected);
  EXPECT_EQ(driver.Call("ImageRequestWaitFor", 0, 0), -2119);
  // Request 3 stays with the application. The free ones are handed out first in, first out, so the
  // order of unlocking comes back below.
  for (const int request : {2, 0, 1}) EXPECT_EQ(driver.Unlock(request), 0);
  for (const int expected : {2, 0, 1}) EXPECT_EQ(driver.Single(), expected);
}

TEST(RequestMethods, RefuseWhatDoesNotExistOrIsInUse) {
  TestDriver driver;
  // Keeps request 0 in the device, so that it counts as in use for the rest of the test.
  driver.Camera().Hold();
  ASSERT_EQ(driver.Single(), 0);
  driver.Camera().AwaitHeld(1);
  EXPECT_EQ(driver.Request(0)["State"].GetText(), "Capturing");

  const struct {
    const char* method;
    int argument;
    int code;
    const char* text;
  } kCases[] = {
      {"ImageRequestUnlock", 0, -2115, "requestNr 0 was already unlocked or is in use"},
      {"ImageRequestUnlock", 1, -2115, "requestNr 1 was already unlocked or is in use"},
      {"ImageRequestUnlock", 4, -2116, "Request number 4 is invalid"},
      {"ImageRequestUnlock", -1, -2116, "Request number -1 is invalid"},
      {"ImageRequestConfigure", 0, -2137, "number 0: Request 0 is already in use(-2137)"},
      {"ImageRequestConfigure", 4, -2116, "number 4: Request number 4 is invalid(-2116)"},
      {"ImageRequestResultQueueElementCount", 1, -2144, "Queue index 1 is invalid. There are 1 "},
      {"ImageRequestResultQueueElementCount", -1, -2144, "Queue index -1 is invalid"},
  };
  for (const auto& [method, argument, code, text] : kCases) {
    EXPECT_EQ(driver.Call(method, argument), code) << text;
    EXPECT_THAT(host::LastErrorText(code), HasSubstr(text));
  }
  EXPECT_EQ(driver.Wait(1), -2144);
  EXPECT_EQ(driver.Call("ImageRequestWaitFor", 0), -2113);
  // 65536 would become the valid number 0 if it were cut to 16 bits.
  for (const int control : {1, -1, 65536}) {
    EXPECT_EQ(driver.Single(control), -2020) << control;
    EXPECT_THAT(host::LastErrorText(-2020),
                HasSubstr("There is no request control " + std::to_string(control) +
                          ": ImagingSubsystem/ImageRequestCtrl holds 1, numbered from 0"));
  }

  // Named as the user sets them.
  driver.Control()["RequestToUse"].Set(0);
  EXPECT_EQ(driver.Single(), -2137);
  EXPECT_THAT(host::LastErrorText(-2137),
              HasSubstr("/RequestToUse is 0, and that request is still in use: unlock it first"));
  driver.Control()["RequestToUse"].Set(99);
  EXPECT_EQ(driver.Single(), -2116);
  EXPECT_THAT(host::LastErrorText(-2116),
              HasSubstr("/RequestToUse is 99, which names no request: set it below "
                        "System/RequestCount, or to -1"));
  // An explicit number overrides the order of the free requests: 1 and 2 are free too.
  driver.Control()["RequestToUse"].Set(3);
  EXPECT_EQ(driver.Single(), 3);
}

// With a single request, one that a failed call did not give back would make the next call return
// -2118 instead of the expected code.
TEST(RequestMethods, FailedPreparationLosesNoRequest) {
  TestDriver driver({.requestCount = 1});
  driver.Camera().SetBehaviour({.prepareResult = kErrCameraDescriptionInvalid});
  EXPECT_EQ(driver.Single(), kErrCameraDescriptionInvalid);
  driver.Camera().SetBehaviour({});

  TestImage tooLarge(ibpfMono8, 1, 1);
  // Just the dimensions are raised, so the test itself allocates one pixel, while the layout asks
  // for 2^40 bytes, more than 32 bits can count.
  tooLarge.width = tooLarge.height = 1 << 20;
  driver.Camera().SetImage(tooLarge);
  EXPECT_EQ(driver.Single(), kErrImageLayout);
  EXPECT_EQ(driver.Request(0)["State"].GetText(), "Idle");

  driver.Camera().SetImage({ibpfMono8, 4, 4});
  EXPECT_EQ(driver.Capture(), 0);
}

TEST(RequestMethods, RequestGoesToTheQueueThatItsControlNamedAtTheTime) {
  TestDriver driver({.resultQueueCount = 3});
  const host::Component queue = driver.Control()["ResultQueue"];
  EXPECT_EQ(CodeOf([&] { queue.Set(3); }), kErrValTooLarge);
  // Holding the captures makes them finish after the control has been changed to queue 1, so a
  // queue looked up at completion would be the wrong one.
  driver.Camera().Hold();
  for (const int number : {2, 2, 1}) {
    queue.Set(number);
    driver.Single();
  }
  driver.Camera().Hold(false);
  // Requests 0 and 1 were started for queue 2 and request 2 for queue 1. Waiting for the last one
  // started means that the other two have been queued when they are counted.
  EXPECT_EQ(driver.Wait(1), 2);
  EXPECT_EQ(driver.Call("ImageRequestResultQueueElementCount", 0), 0);
  EXPECT_EQ(driver.Call("ImageRequestResultQueueElementCount", 2), 2);
}

TEST(RequestMethods, LayoutModeDescribesTheImageWithoutUsingARequest) {
  TestDriver driver;
  driver.Camera().SetImage({ibpfMono12, 100, 30});
  driver.Control()["Mode"].Set("UpdateBufferLayout");
  // Six calls succeed with four requests and no Unlock, which shows that none is taken. The 0 is a
  // success code here, not a request number.
  for (int i = 0; i < 6; ++i) ASSERT_EQ(driver.Single(), 0);

  const host::Component layout = driver.Request(kLayoutRequestNumber);
  EXPECT_TRUE(layout.IsHidden());
  // Mono12 takes two bytes for a pixel: 100 * 30 * 2 = 6000.
  EXPECT_EQ(layout["Image/Size"].Get(), 6000);
  EXPECT_EQ(layout["Image/PixelFormat"].GetText(), "Mono12");
  EXPECT_EQ(layout["Image/Data"].Get<void*>(), nullptr);
  EXPECT_EQ(driver["Statistics/FrameCount"].Get(), 0);
}

TEST(RequestInfo, ShowsTheValuesWhoseSwitchesAreOnInTheSettingUsed) {
  TestDriver driver({.requestCount = 1});
  // Adds a setting together with a request control of the same name, and returns the number of
  // that control for Capture.
  const int other = driver.AddSetting("Other");
  const host::Component switches = driver.Setting("Other")["RequestInfo"];
  EXPECT_THAT(ShownNames(switches),
              ElementsAre("FrameNr", "TimeStamp_us", "SettingUsed", "MissingData_pc"));
  EXPECT_FALSE(switches["FrameNr"].IsWritable());
  switches["MissingData_pc"].Set("On");
  switches["Gain_dB"].Set("On");  // which the device cannot deliver

  const host::Component info = driver.Request(0)["Info"];
  // The information is read after Unlock on purpose: it stays until the request is used again.
  driver.Unlock(driver.Capture(other));
  EXPECT_EQ(info["SettingUsed"].GetText(), "Other");
  // Gain_dB is absent in spite of its switch, and ImageProcessingResults appears without having
  // one.
  EXPECT_THAT(ShownNames(info), ElementsAre("FrameNr", "TimeStamp_us", "SettingUsed",
                                            "MissingData_pc", "ImageProcessingResults"));
  driver.Unlock(driver.Capture());
  EXPECT_EQ(info["SettingUsed"].GetText(), "Base");
  EXPECT_TRUE(info["MissingData_pc"].IsHidden());
  // The second frame, as they are numbered from 0.
  EXPECT_EQ(info["FrameNr"].Get(), 1);
  EXPECT_EQ(info["TimeStamp_us"].Get(), 80'000);
  // A value that was not delivered reads as -1.
  EXPECT_EQ(info["FrameID"].Get(), -1);
}

TEST(RequestCount, ShrinksOnlyWhileAllRequestsAreFree) {
  TestDriver driver;
  const host::Component count = driver["System/RequestCount"];
  const host::Component lists = driver["ImagingSubsystem/Requests"];
  count.Set(6);
  EXPECT_EQ(lists.Entries().back().Name(), "Entry 5");
  for (const int expected : {0, 1, 2, 3, 4, 5, -2118}) EXPECT_EQ(driver.Single(), expected);

  count.Set(2);
  // The refused value is replaced by the count that is really in force.
  EXPECT_EQ(count.Get(), 6);
  EXPECT_THAT(driver.LogText(), HasSubstr("cannot be reduced as 6 requests are currently in use"));

  // Takes back all six requests, finished or not, which makes the reduction possible.
  driver.Call("ImageRequestReset", 0, 0);
  count.Set(2);
  EXPECT_THAT(ShownNames(lists), ElementsAre("Entry 0", "Entry 1"));
  // The sum accepts 0 and 1 in either order, as the reset decides which was freed first.
  EXPECT_EQ(driver.Single() + driver.Single(), 1);
  EXPECT_EQ(driver.Single(), -2118);
}

TEST(RequestCount, ShowsTheCountReachedWhenTheTreeRunsOutOfLists) {
  TestDriver driver;
  std::vector<HComponent> ballast;
  // Uses up every list that the property tree can still give, so that the number left is known
  // exactly.
  for (HComponent list = 0; qxPropCreateList(&list, "Ballast", 0, kReadable) == kNoError;) {
    ballast.push_back(list);
  }
  const auto drop = [&](std::size_t lists) {
    for (; lists > 0; --lists, ballast.pop_back()) qxPropDeleteList(ballast.back());
  };
  // A request takes five lists: the sixth one fails at its last, the image's.
  drop(9);
  driver["System/RequestCount"].Set(100);
  drop(ballast.size());

  EXPECT_EQ(driver["System/RequestCount"].Get(), 5);
  EXPECT_EQ(driver["ImagingSubsystem/Requests"].Count(), 5);
  EXPECT_THAT(driver.LogText(), HasSubstr("Failed to update system settings("));
  driver["System/RequestCount"].Set(6);
  // Growth works again once lists are available, and the request that failed before is now
  // complete.
  for (const int expected : {0, 1, 2, 3, 4, 5}) EXPECT_EQ(driver.Capture(), expected);
}

// Mostly for the sanitizers: everything that an application may do at the same time.
TEST(RequestMethods, ServeSeveralThreadsWhileTheSystemSettingsChange) {
  constexpr int kThreads = 3;
  constexpr int kFramesEach = 400;
  // A picture takes 32 * 30 = 960 bytes, so the capture memory has room for four of them, one for
  // each thread and one to spare.
  TestDriver driver({.resultQueueCount = kThreads, .captureMemorySize = 4096});
  const TestImage picture = TestImage::Noise(ibpfMono8, 32, 30);
  driver.Camera().SetImage(picture);
  std::vector<std::uint32_t> sequence;
  driver.Camera().SetBehaviour(
      {.onExecute = [&](CProcHead& request) { sequence.push_back(request.SequenceNumber()); }});

  std::vector<std::future<int>> goodFrames;
  for (int queue = 0; queue < kThreads; ++queue) {
    const std::string name = "Queue" + std::to_string(queue);
    const int control = driver.AddSetting(name);
    driver.Control(name)["ResultQueue"].Set(queue);
    // A thread has its own control and result queue and one request at a time, so the next result
    // in its queue must be the request it just started.
    goodFrames.push_back(std::async(std::launch::async, [&, queue, control] {
      int good = 0;
      for (int i = 0; i < kFramesEach; ++i) {
        const int request = driver.Single(control);
        good += driver.Wait(queue) == request && driver.ImageOf(request) == picture;
        driver.Unlock(request);
      }
      return good;
    }));
  }
  for (int i = 0; i < 40; ++i) {
    // The count rises from 5 to 44 and is not lowered, since a reduction is refused while requests
    // are in use.
    driver["System/RequestCount"].Set(5 + i);
    driver["System/MemoryInit/MemoryInitEnable"].Set(i % 2);
    driver["System/ImageProcessingControl/ImageProcessingOptimization"].Set(i % 2);
    driver["Statistics/ResetStatistics"].Run();
    driver.UpdateAllFuncObjects();
  }

  for (auto& good : goodFrames) EXPECT_EQ(good.get(), kFramesEach);
  ASSERT_EQ(std::ssize(sequence), kThreads * kFramesEach);
  // Numbers without a gap or repeat, in the order of execution, show that neither the threads nor
  // the statistics reset disturbed the count.
  for (std::size_t i = 0; i < sequence.size(); ++i) ASSERT_EQ(sequence[i], i);
}

}  // namespace
}  // namespace qx::test
