// The snap queue, the trigger, events and injected faults.

#include <chrono>
#include <future>
#include <thread>

#include "platform/board/open_board.h"
#include "support/scoped_variable.h"

namespace qx::board {
namespace {

using testing::Each;
using testing::ElementsAre;

constexpr int kTimedOut = -kSdkTimeout;

TEST(BoardSnaps, ASnapKeepsWhatWasProgrammedWhenItWasQueued) {
  OpenBoard board(kAnalogGrey);
  board.control.SetPicture(Coordinates());
  board.control.SetPicture(Plain(0x40), 2);
  board.Queue(7, {1, 1, 2, 1}, 0);
  board.device->SelectVideoChannel(2);
  board.device->SetGain(2, kSdkUnityGain / 2);
  board.device->SetOutputFormat(SdkOutputFormat::kGrey16);
  board.Queue(8, {0, 0, 1, 3}, 2);
  board.device->SetGain(2, 0);

  EXPECT_EQ(board.NextId(), 7);
  EXPECT_EQ(board.NextId(), 8);
  EXPECT_EQ(board.info.byteCount, 6u);
  EXPECT_EQ(board.info.lineCount, 3u);
  EXPECT_THAT(board.Memory(0, 9), ElementsAre(0x11, 0x12, 0x80, 0, 0x80, 0, 0x80, 0, 0));
  EXPECT_EQ(board.Wait(kSdkWaitForever), kSdkWaitAborted);
}

TEST(BoardSnaps, ASnapIsRefusedOutsideTheWindowOrWhenTheQueueIsFull) {
  OpenBoard board;
  board.control.SetPicture(Plain(1));
  for (std::uint32_t offset : {kWindowLength - 15, 0xFFFFFFF8u}) {
    board.Queue(1, {}, offset);
    EXPECT_EQ(board.device->errorWord.exchange(0), kSdkOutsideWindow);
  }
  for (int id = 0; id < kSdkMaxQueuedSnaps; ++id) board.Queue(id, {}, kWindowLength - 16);
  EXPECT_EQ(board.device->errorWord, 0);
  board.Queue(99);
  EXPECT_EQ(board.device->errorWord, kSdkSnapQueueFull);
  for (int id = 0; id < kSdkMaxQueuedSnaps; ++id) ASSERT_EQ(board.NextId(), id);
}

TEST(BoardSnaps, AnAbortLeavesNoResultAndWritesNothing) {
  OpenBoard board;
  board.control.SetPicture(Plain(1));
  board.Queue(1, {}, 0);
  board.Queue(2, {}, 16);
  board.Queue(3, {}, 32);
  EXPECT_EQ(board.device->AbortSnap(SdkAbortMode::kOldest, 1000), kSdkOk);
  EXPECT_EQ(board.NextId(), 2);
  board.device->AbortSnap(SdkAbortMode::kAll, 0);
  EXPECT_EQ(board.Wait(kSdkWaitForever), kSdkWaitAborted);
  EXPECT_THAT(board.Memory(0, 16), Each(0));
  EXPECT_THAT(board.Memory(32, 16), Each(0));
}

// The buffer is the caller's again once the abort returns, whatever the waiter was doing.
TEST(BoardSnaps, AnAbortWakesTheWaiterOrOutwaitsItsCopy) {
  OpenBoard board;
  board.control.SetPicture(Plain(1));
  constexpr std::size_t kLast = 1000 * 1000 - 1;
  for (int round = 0; round < 100; ++round) {
    const bool triggered = round % 2;
    board.device->SetTriggerMode(triggered ? SdkTriggerMode::kFrame : SdkTriggerMode::kFreeRunning);
    board.Queue(1, {0, 0, 1000, 1000});
    auto waiter = std::async(std::launch::async, [&] { return board.Wait(kSdkWaitForever); });
    while (!triggered && board.control.QueuedSnaps() > 0) std::this_thread::yield();
    board.device->AbortSnap(SdkAbortMode::kAll, 0);
    board.device->windowBase[kLast] = std::byte{9};
    ASSERT_EQ(waiter.get(), triggered ? kSdkWaitAborted : kSdkOk);
    ASSERT_THAT(board.Memory(kLast, 1), ElementsAre(9));
  }
}

TEST(BoardTrigger, EachChosenEdgeOrPulseReleasesOneSnap) {
  OpenBoard board;
  board.control.SetPicture(Plain(1));
  board.device->SetTriggerEdge(SdkEdge::kFalling);
  board.device->SetTriggerMode(SdkTriggerMode::kFrame);
  board.control.DriveEdge(SdkEdge::kFalling);  // finds no snap
  for (int id : {1, 2, 3}) board.Queue(id);
  board.control.DriveEdge(SdkEdge::kRising);
  EXPECT_EQ(board.NextId(1), kTimedOut);
  EXPECT_EQ(board.Node(kSdkNodeSnapStatus), kSdkStatusRequest);

  auto waiter = std::async(std::launch::async, [&] { return board.NextId(); });
  board.control.DriveEdge(SdkEdge::kFalling);
  EXPECT_EQ(waiter.get(), 1);
  EXPECT_EQ(board.NextId(0), kTimedOut);
  EXPECT_EQ(board.Node(kSdkNodeLineCount), 0);

  board.device->SetOutput(kSdkSoftwareTrigger, 1);
  EXPECT_EQ(board.NextId(0), 2);
  EXPECT_EQ(board.NextId(0), kTimedOut);
  EXPECT_EQ(board.Node(kSdkNodeTriggerCount), 3);

  board.device->SetTriggerMode(SdkTriggerMode::kFreeRunning);
  EXPECT_EQ(board.NextId(0), 3);
}

TEST(BoardTrigger, APeriodOrAFrameRateSpacesTheFrames) {
  const test::ScopedVariable rate("QX_BOARD_FPS", "500");
  for (int periodMs : {0, 3}) {
    OpenBoard board;
    board.control.SetPicture(Plain(1));
    board.device->SetTriggerPeriod(periodMs);
    if (periodMs > 0) board.device->SetTriggerMode(SdkTriggerMode::kFrame);
    const std::uint64_t intervalUs = periodMs > 0 ? 3000 : 2000;
    for (int id = 0; id < 4; ++id) board.Queue(id);

    std::uint64_t previous = 0;
    for (int id = 0; id < 4; ++id) {
      ASSERT_EQ(board.NextId(), id);
      const std::uint64_t stamp = board.info.timeStampUs;
      EXPECT_GT(stamp, previous);
      EXPECT_TRUE(id == 0 || (stamp - previous) % intervalUs == 0) << stamp - previous;
      EXPECT_GE(board.device->ReadRegister(SdkRegister::kClockLow, 0, 0), stamp);
      previous = stamp;
    }
  }
}

// The counter sees each beat of a periodic trigger, also the beats that find no snap.
TEST(BoardTrigger, APeriodicTriggerCountsEveryBeat) {
  using std::chrono::steady_clock;
  constexpr auto kPeriod = std::chrono::milliseconds(2);
  OpenBoard board;
  board.control.SetPicture(Plain(1));
  board.device->SetTriggerPeriod(2);
  const steady_clock::time_point beforeStart = steady_clock::now();
  board.device->SetTriggerMode(SdkTriggerMode::kFrame);
  const steady_clock::time_point afterStart = steady_clock::now();
  std::this_thread::sleep_for(10 * kPeriod);  // nothing queued

  const steady_clock::time_point beforeRead = steady_clock::now();
  const int beats = board.Node(kSdkNodeTriggerCount);
  const steady_clock::time_point afterRead = steady_clock::now();
  EXPECT_GE(beats, (beforeRead - afterStart) / kPeriod);
  EXPECT_LE(beats, (afterRead - beforeStart) / kPeriod);

  board.Queue(1);
  EXPECT_EQ(board.NextId(), 1);
  EXPECT_GT(board.Node(kSdkNodeTriggerCount), beats);  // the beat that started it
}

TEST(BoardTrigger, StartAndStopEdgesFrameTheLines) {
  OpenBoard board(kCameraLink);
  board.control.SetPicture(Plain(1));
  board.device->SetOutputFormat(SdkOutputFormat::kGrey16);
  board.device->SetTriggerMode(SdkTriggerMode::kStartStop);
  board.Queue(1);
  board.Queue(2);
  board.control.ScanLines(3);
  EXPECT_EQ(board.NextId(0), 1);
  EXPECT_EQ(board.info.result, kSdkImageIncomplete);
  EXPECT_EQ(board.info.byteCount, 24u);
  EXPECT_THAT(board.Memory(22, 3), ElementsAre(1, 0, 0));

  EXPECT_EQ(board.NextId(0), kTimedOut);
  board.control.DriveEdge(SdkEdge::kRising);
  EXPECT_EQ(board.NextId(0), 2);
  EXPECT_EQ(board.info.result, kSdkOk);
}

TEST(BoardEvents, EachFrameStartIsReportedOnceToAListener) {
  OpenBoard board(kCameraLink);
  const auto event = [&](int ms) { return board.device->WaitForEvent(kSdkEventFrameStart, ms, 0); };
  board.Queue(1);
  EXPECT_FALSE(board.control.WaitForEventListener(0));
  EXPECT_EQ(event(0), kSdkTimeout);

  auto listener = std::async(std::launch::async, event, BoardControl::kPatienceMs);
  for (int id : {2, 3, 4}) board.Queue(id);
  EXPECT_EQ(listener.get(), kSdkEventFrameStart);
  EXPECT_EQ(event(0), kSdkEventFrameStart);
  board.device->ResetEvents();
  EXPECT_EQ(event(0), kSdkTimeout);
}

TEST(BoardFaults, AStalledFrameHoldsUpTheOthersAndLeavesItsLineCount) {
  OpenBoard board;
  board.control.SetPicture(Plain(1));
  board.control.StallNextFrame(2);
  board.Queue(1);
  board.Queue(2);
  EXPECT_EQ(board.NextId(1), kTimedOut);
  EXPECT_THAT(board.Memory(7, 2), ElementsAre(1, 0));
  board.device->AbortSnap(SdkAbortMode::kOldest, 1000);
  EXPECT_EQ(board.Node(kSdkNodeLineCount), 2);
  qxKernelCallFunc(board.device.get(), kSdkKernelSetProperty, kSdkGrabNode, kSdkNodeLineCount, "0");
  EXPECT_EQ(board.Node(kSdkNodeLineCount), 0);
  EXPECT_EQ(board.NextId(0), 2);
}

// A time-out leaves the snap queued and tells which one it is; a frame that stalls shows one
// picture, however often its lines are looked at. A failed wait tells which snap it ended.
TEST(BoardFaults, AnOutcomeWithoutAFrameTellsWhichSnapItConcerns) {
  OpenBoard board;
  board.control.SetPictures({Plain(1), Plain(2)});
  board.control.StallNextFrame(2);
  board.control.FailNextFrameWait(999);
  board.Queue(1, {}, 0);
  board.Queue(2, {}, 16);
  for (int look = 0; look < 2; ++look) {
    EXPECT_EQ(board.Wait(0), kSdkTimeout);
    EXPECT_EQ(board.info.snapId, 1u);
    EXPECT_EQ(board.info.lineCount, 2u);
    EXPECT_EQ(board.info.byteCount, 8u);
  }
  EXPECT_THAT(board.Memory(0, 16), ElementsAre(1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0));
  board.device->AbortSnap(SdkAbortMode::kOldest, 1000);
  EXPECT_EQ(board.Wait(), 999);
  EXPECT_EQ(board.info.snapId, 2u);
  EXPECT_EQ(board.Wait(0), kSdkWaitAborted);
}

TEST(BoardFaults, ALateFrameEndsAsItsAbortComesAndTheNextWaitGetsIt) {
  OpenBoard board;
  board.control.SetPictures({Plain(1), Plain(2)});
  board.control.DelayNextFrame();
  board.Queue(1, {}, 0);
  board.Queue(2, {}, 16);
  EXPECT_EQ(board.NextId(0), kTimedOut);
  EXPECT_EQ(board.Node(kSdkNodeLineCount), 0);
  EXPECT_THAT(board.Memory(0, 16), Each(0));

  EXPECT_EQ(board.device->AbortSnap(SdkAbortMode::kOldest, 1000), kSdkOk);
  EXPECT_THAT(board.Memory(0, 16), Each(1));
  EXPECT_EQ(board.NextId(0), 1);
  EXPECT_EQ(board.info.result, kSdkOk);
  EXPECT_EQ(board.info.lineCount, 4u);
  EXPECT_EQ(board.NextId(0), 2);
  EXPECT_THAT(board.Memory(16, 16), Each(2));
}

TEST(BoardFaults, FaultsApplyToSuccessiveFrames) {
  OpenBoard board;
  board.control.SetPicture(Plain(1));
  board.control.SkipNextFrame();
  board.control.PassNextFrame();
  board.control.CutNextFrame(1);
  board.control.ShiftNextFrameId(-2);
  board.control.EndNextFrameWith(kSdkNoCamera);
  board.control.FailNextFrameWait(999);

  board.Queue(1);
  EXPECT_EQ(board.NextId(0), kTimedOut);  // skipped, but outstanding
  for (int id = 2; id <= 7; ++id) board.Queue(id);
  const std::array<int, 3> expected[] = {
      {2, kSdkOk, 4}, {3, kSdkImageIncomplete, 1}, {2, kSdkOk, 4}, {5, kSdkNoCamera, 0}};
  for (const auto& [id, result, lines] : expected) {
    EXPECT_EQ(board.NextId(), id);
    EXPECT_EQ(board.info.result, result);
    EXPECT_EQ(board.Node(kSdkNodeLineCount), lines);
  }
  EXPECT_EQ(board.Wait(), 999);
  EXPECT_EQ(board.NextId(), 7);
}

TEST(BoardSnaps, OneThreadProgramsWhileOthersWait) {
  constexpr int kFrames = 2000;
  OpenBoard board(kCameraLink);
  board.control.SetPicture(Coordinates());
  board.device->ResetEvents();

  std::jthread programmer([&] {
    for (int id = 0; id < kFrames; ++id) {
      while (board.control.QueuedSnaps() >= 4) std::this_thread::yield();
      board.Queue(id, {id % 16, 0, 1, 1}, id);
    }
  });
  std::jthread listener([&] {
    for (int i = 0; i < kFrames; ++i) {
      EXPECT_EQ(board.device->WaitForEvent(kSdkEventFrameStart, BoardControl::kPatienceMs, 0),
                kSdkEventFrameStart);
      board.device->SetOutput(0, i % 2);
    }
  });
  for (int id = 0; id < kFrames; ++id) {
    EXPECT_TRUE(board.control.WaitForSnaps(1));
    EXPECT_EQ(board.NextId(), id);
    EXPECT_THAT(board.Memory(id, 1), ElementsAre(id % 16));
  }
}

}  // namespace
}  // namespace qx::board
