// How the capture loop judges what the board answers.

#include <string>
#include <vector>

#include "system/system_test.h"

namespace qx::test {
namespace {

class Capture : public SystemTest {
 protected:
  void SetUp() override { Open("OD0001"); }
};

// A bad answer must neither stop the loop nor spoil the next frame. Each case grabs twice: the
// failed frame, then a good one.
TEST_F(Capture, EveryAnswerOfTheBoardHasItsResultAndTheNextFrameIsGood) {
  const struct {
    int resultWord;
    host::RequestResult expected;
  } cases[] = {{100, host::kResultError},
               {231, host::kResultAborted},
               {232, host::kResultError},
               {999, host::kResultError}};
  int goodFrames = 0;
  for (const auto& c : cases) {
    Board().EndNextFrameWith(c.resultWord);
    EXPECT_EQ(Grab().Result(), c.expected) << c.resultWord;
    // Only good frames are numbered: after the first failure comes 0, after the second 1, so a
    // failed frame leaves no gap.
    EXPECT_EQ(Grab()["Info/FrameNr"].Get(), goodFrames++);
  }
  // Here the queuing call itself fails, so there is no wait whose result word could be judged.
  Board().FailNextCall("Snap", kSdkOutsideWindow);
  EXPECT_EQ(Grab().Result(), host::kResultError);
  EXPECT_TRUE(Grab().IsOk());
}

// One request, prepared anew each time: it must see every change of its setting's values and of the
// setting that its request control names.
TEST_F(Capture, ARequestFollowsEachChangeOfItsSettingFromOneFrameToTheNext) {
  constexpr int kWidth = 8, kHeight = 4;
  // Within the 8 x 4 area 16 * y + x gives each pixel its own value, from 0 to 55, so no mirrored
  // frame can pass for a plain one.
  Board().SetPicture(board::PaintPicture(64, 64, 8, [](int x, int y) { return 16 * y + x; }));
  Set({{"System/RequestCount", "1"},
       {"Camera/AoiMode", "User"},
       {"Camera/Aoi/W", std::to_string(kWidth).c_str()},
       {"Camera/Aoi/H", std::to_string(kHeight).c_str()}});
  // Reads a new frame with the given mirroring undone: bit 1 turns the rows round and bit 2 the
  // columns. A frame mirrored as expected therefore gives the plain values; with TopDown, the
  // first value is read from row 3.
  const auto samples = [&](int mirror) {
    const host::Frame frame = Grab();
    std::vector<int> values;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        values.push_back(
            SampleAt(frame, mirror & 2 ? kWidth - 1 - x : x, mirror & 1 ? kHeight - 1 - y : y));
      }
    }
    return values;
  };
  constexpr int kOff = 0, kTopDown = 1, kLeftRight = 2;
  const std::vector<int> plain = samples(kOff);
  // Makes sure that the comparison can fail: an unmirrored frame read as if it were TopDown must
  // not look plain.
  ASSERT_NE(plain, samples(kTopDown));

  At("Methods/CreateSetting").Run("A", "Base");
  // Base becomes TopDown and stays so until the last step. Changing A shows nothing while the
  // control names Base; once it names A, A's LeftRight and then its Off apply, and going back to
  // Base brings TopDown again.
  const struct {
    const char* path;
    const char* value;
    int expected;
  } steps[] = {
      {"ImageProcessing/Mirror/MirrorModeGlobal", "TopDown", kTopDown},
      {"ImagingSubsystem/Setting/A/ImageProcessing/Mirror/MirrorModeGlobal", "LeftRight", kTopDown},
      {"ImagingSubsystem/ImageRequestCtrl/Base/Setting", "A", kLeftRight},
      {"ImagingSubsystem/Setting/A/ImageProcessing/Mirror/MirrorModeGlobal", "Off", kOff},
      {"ImagingSubsystem/ImageRequestCtrl/Base/Setting", "Base", kTopDown},
      {"ImageProcessing/Mirror/MirrorModeGlobal", "Off", kOff}};
  for (const auto& step : steps) {
    Set(step.path, step.value);
    EXPECT_EQ(samples(step.expected), plain) << step.path << "=" << step.value;
  }
}

TEST_F(Capture, IncompleteFrameTellsTheShareThatIsMissing) {
  Set("Camera/ImageRequestTimeout_ms", "20");
  Board().CutNextFrame(50);
  Board().StallNextFrame(200);
  // Of 250 lines the cut frame has 50, so 200 / 250 = 80 % is missing; the stalled one has 200,
  // which leaves 20 %.
  for (const double missing : {80.0, 20.0}) {
    const host::Frame frame = Grab();
    EXPECT_EQ(Summary(frame), "Frame incomplete Mono8 248x250");
    EXPECT_EQ(frame["Info/MissingData_pc"].Get<double>(), missing);
  }
  // Later frames must not carry over the share of an incomplete one.
  for (int request = 0; request < 4; ++request) {
    EXPECT_EQ(Grab()["Info/MissingData_pc"].Get<double>(), 0.0);
  }
}

TEST_F(Capture, SkippedFrameAbortsOnlyItsOwnRequest) {
  Board().SkipNextFrame();
  Set("Camera/TriggerMode", "OnRisingEdge");
  for (int i = 0; i < 3; ++i) Device().Request();
  // All three snaps must be queued before the first edge, so that each edge finds its own and the
  // skipped one falls to the first request.
  ASSERT_TRUE(Board().WaitForSnaps(3));
  for (int i = 0; i < 3; ++i) Board().DriveEdge(SdkEdge::kRising);
  for (const auto expected : {host::kResultAborted, host::kResultOk, host::kResultOk}) {
    EXPECT_EQ(NextFrame().Result(), expected);
  }
}

TEST_F(Capture, TriggeredCaptureWaitsForItsTrigger) {
  EXPECT_TRUE(Grab().IsOk());
  Set({{"Camera/TriggerMode", "OnRisingEdge"}, {"Camera/ImageRequestTimeout_ms", "20"}});
  EXPECT_EQ(Summary(Grab()), "Timeout");
  // A timed-out request must take its snap off the board, or a later edge would still fill it.
  EXPECT_EQ(Board().QueuedSnaps(), 0);

  Set({{"Camera/TriggerMode", "OnDemand(SW)"}, {"Camera/ImageRequestTimeout_ms", "0"}});
  Board().RecordCalls({"SetOutput"});
  EXPECT_TRUE(Grab().IsOk());
  // The driver fires the software trigger itself, once for the request. With the time limit at 0,
  // which means none, the grab could not end without it.
  EXPECT_THAT(Board().TakeCalls(), testing::ElementsAre("SetOutput(15, 1)"));
}

TEST_F(Capture, ResetEndsAnUnlimitedWait) {
  Set({{"Camera/TriggerMode", "OnFallingEdge"}, {"Camera/ImageRequestTimeout_ms", "0"}});
  for (int i = 0; i < 4; ++i) Device().Request();
  // The reset has to meet snaps that are really waiting on the board, not requests still on their
  // way to it.
  ASSERT_TRUE(Board().WaitForSnaps(4));
  Device().Reset();
  EXPECT_EQ(Board().QueuedSnaps(), 0);
  // The reset must also give back the image memory of all four requests, not just empty the
  // board's queue.
  EXPECT_EQ(Get("ImagingSubsystem/ImageMemoryManager/UsedBlocks"), "0");

  Set("Camera/TriggerMode", "Off");
  EXPECT_TRUE(Grab().IsOk());
}

TEST_F(Capture, MoreRequestsThanTheBoardQueuesAreAllServedInOrder) {
  Set({{"System/RequestCount", "80"},
       {"Camera/TriggerMode", "OnRisingEdge"},
       {"Camera/ImageRequestTimeout_ms", "0"}});
  for (int i = 0; i < 80; ++i) Device().Request();
  // The board holds at most 50 snaps, so 30 of the 80 requests wait in the driver and move up as
  // frames end.
  ASSERT_TRUE(Board().WaitForSnaps(50));
  for (int number = 0; number < 80; ++number) {
    // An edge needs a queued snap to act on, so each round waits for one before driving it.
    ASSERT_TRUE(Board().WaitForSnaps(1));
    EXPECT_LE(Board().QueuedSnaps(), 50);
    Board().DriveEdge(SdkEdge::kRising);
    const host::Frame frame = NextFrame();
    EXPECT_TRUE(frame.IsOk());
    EXPECT_EQ(frame.RequestNumber(), number);
  }
}

TEST_F(Capture, FrameLargerThanAPoolBlockIsRefused) {
  Set({{"ImagingSubsystem/ImageMemoryManager/Mode", "UsePool"},
       {"CameraDescriptions/Digital_Generic/ActiveVideoAoi/W", "2000"},
       {"CameraDescriptions/Digital_Generic/ActiveVideoAoi/H", "1000"}});
  EXPECT_EQ(Summary(Grab()), "Not enough memory for the requested image");
  // A Mono8 frame of 2000 x 1000 takes 2,000,000 bytes, so a block of exactly that size must be
  // enough.
  Set("ImagingSubsystem/ImageMemoryManager/Pool/PoolBlockSize_bytes", "2000000");
  EXPECT_EQ(Summary(Grab()), "OK Mono8 2000x1000");
}

TEST_F(Capture, TrialAndLayoutQueryStartNoSnap) {
  Board().RecordCalls({"Snap"});
  Set("ImagingSubsystem/ImageRequestCtrl/Base/Mode", "Trial");
  EXPECT_EQ(Summary(Grab()), "OK Mono8 248x250");

  Set({{"ImagingSubsystem/ImageRequestCtrl/Base/Mode", "UpdateBufferLayout"},
       {"ImageDestination/PixelFormat", "RGB888Packed"}});
  // This request only works out the layout, so no frame is fetched for it; the size, 248 * 250 * 3
  // = 186000, is read from the device's info instead.
  EXPECT_EQ(Device().Request(), 0);
  EXPECT_EQ(At("Info/CurrentRequestLayout/Image/Size").Get(), 248 * 250 * 3);
  // Recording began before the trial, so the empty list covers both modes.
  EXPECT_THAT(Board().TakeCalls(), testing::IsEmpty());
}

}  // namespace
}  // namespace qx::test
