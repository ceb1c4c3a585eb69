// What the "Statistics" list tells of lost images and of a request's times, tried as an application
// would.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "system/system_test.h"

namespace qx::test {
namespace {

using std::chrono::steady_clock;

class RequestStatistics : public SystemTest {
 protected:
  void SetUp() override { Open("OD0001"); }

  int Lost() { return At("Statistics/LostImagesCount").Get(); }

  // One request at a time, each released by an edge; before each but the first, `idleEdges` edges
  // find no snap queued.
  void PacedByEdges(int frames, int idleEdges) {
    Set({{"Camera/TriggerMode", "OnRisingEdge"}, {"Camera/ImageRequestTimeout_ms", "0"}});
    for (int i = 0; i < frames; ++i) {
      if (i > 0) DriveEdges(idleEdges);
      Device().Request();
      ASSERT_TRUE(Board().WaitForSnaps(1));
      Board().DriveEdge(SdkEdge::kRising);
      EXPECT_TRUE(NextFrame().IsOk());
    }
  }
  void DriveEdges(int count) {
    for (int e = 0; e < count; ++e) Board().DriveEdge(SdkEdge::kRising);
  }

  // Free-running, with four requests in flight; the frames planned as `skipped` leave no result.
  // Returns how many requests did not end OK.
  int StreamWithSkips(int frames, const std::vector<int>& skipped) {
    constexpr int kInFlight = 4;
    Set({{"Camera/TriggerMode", "Off"}, {"System/RequestCount", "4"}});
    for (int i = 0; i < frames; ++i) {
      if (std::ranges::count(skipped, i) > 0) {
        Board().SkipNextFrame();
      } else {
        Board().PassNextFrame();
      }
    }
    int failed = 0;
    for (int i = 0; i < kInFlight; ++i) Device().Request();
    for (int i = 0; i < frames; ++i) {
      if (!NextFrame().IsOk()) ++failed;
      if (i + kInFlight < frames) Device().Request();
    }
    return failed;
  }
};

TEST_F(RequestStatistics, LostImagesAreCountedOnceEach) {
  const struct {
    const char* name;
    std::function<void()> run;
    int expected;
  } cases[] = {
      {"paced by edges, two found no snap in each of four pauses", [this] { PacedByEdges(5, 2); },
       8},
      {"paced by edges without pauses", [this] { PacedByEdges(5, 0); }, 0},
      {"a request that timed out before its edge, then paced with pauses",
       [this] {
         Set({{"Camera/TriggerMode", "OnRisingEdge"}, {"Camera/ImageRequestTimeout_ms", "20"}});
         EXPECT_EQ(Summary(Grab()), "Timeout");
         PacedByEdges(3, 2);
       },
       4},
      {"free-running, four skipped by the board among sixteen in flight",
       [this] {
         EXPECT_EQ(StreamWithSkips(16, {1, 5, 9, 10}), 4);
       },
       4},
      {"free-running, none skipped", [this] { EXPECT_EQ(StreamWithSkips(12, {}), 0); }, 0},
      {"one of three triggered frames skipped",
       [this] {
         Set("Camera/TriggerMode", "OnRisingEdge");
         Board().SkipNextFrame();
         for (int i = 0; i < 3; ++i) Device().Request();
         ASSERT_TRUE(Board().WaitForSnaps(3));
         DriveEdges(3);
         for (const auto expected : {host::kResultAborted, host::kResultOk, host::kResultOk}) {
           EXPECT_EQ(NextFrame().Result(), expected);
         }
       },
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open("OD0001");
    EXPECT_EQ(Lost(), 0);
    c.run();
    EXPECT_EQ(Lost(), c.expected);
  }
}

TEST_F(RequestStatistics, AResetForgetsTheImagesLostBeforeIt) {
  PacedByEdges(3, 2);
  EXPECT_EQ(Lost(), 4);
  DriveEdges(2);  // lost before the reset, though only the next request shows it
  EXPECT_EQ(At("Statistics/ResetStatistics").Call(), 0);
  EXPECT_EQ(Lost(), 0);
  PacedByEdges(2, 0);
  EXPECT_EQ(Lost(), 0);
  PacedByEdges(2, 1);
  EXPECT_EQ(Lost(), 1);
  EXPECT_EQ(StreamWithSkips(6, {2}), 1);
  EXPECT_EQ(Lost(), 2);
}

// A periodic trigger fires whether a snap waits or not. Each pause between two frames loses the
// beats between their time stamps; those after the last may be counted by the time it comes back.
TEST_F(RequestStatistics, APeriodicTriggerLosesTheBeatsOfEachPause) {
  constexpr int kPeriod_ms = 10;
  constexpr int kFrames = 8;
  Set("Camera/TriggerMode", "Periodically(SW)");
  Set("Camera/SoftwareTriggerPeriod_ms", std::to_string(kPeriod_ms));
  std::vector<std::int64_t> stamps_us;
  steady_clock::time_point lastRequested;
  for (int i = 0; i < kFrames; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    lastRequested = steady_clock::now();
    const host::Frame frame = Grab();
    ASSERT_TRUE(frame.IsOk());
    stamps_us.push_back(frame["Info/TimeStamp_us"].Get<std::int64_t>());
  }
  const int lost = Lost();
  const double sinceLast_ms =
      std::chrono::duration<double, std::milli>(steady_clock::now() - lastRequested).count();

  int betweenFrames = 0;
  for (int i = 1; i < kFrames; ++i) {
    const double beats = static_cast<double>(stamps_us[i] - stamps_us[i - 1]) / (kPeriod_ms * 1000);
    betweenFrames += static_cast<int>(std::lround(beats)) - 1;
  }
  EXPECT_GE(betweenFrames, 2 * (kFrames - 1));  // a pause lasts two beats at least
  EXPECT_GE(lost, betweenFrames);
  EXPECT_LE(lost, betweenFrames + static_cast<int>(sinceLast_ms / kPeriod_ms));
}

TEST_F(RequestStatistics, QueueTimeEndsWhenTheRequestReachesTheBoard) {
  Set({{"Camera/TriggerMode", "Periodically(SW)"}, {"Camera/SoftwareTriggerPeriod_ms", "10"}});
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));  // the request before waits
    const steady_clock::time_point requested = steady_clock::now();
    Device().Request();
    const host::Frame frame = NextFrame();
    const double latency = std::chrono::duration<double>(steady_clock::now() - requested).count();
    ASSERT_TRUE(frame.IsOk());
    const double queued = At("Statistics/QueueTime_s").Get<double>();
    const double captured = At("Statistics/CaptureTime_s").Get<double>();
    EXPECT_GE(queued, 0);
    EXPECT_GT(captured, 0);
    EXPECT_LE(queued + captured, latency) << "request " << i;
  }
}

}  // namespace
}  // namespace qx::test
