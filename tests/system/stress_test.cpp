// Capturing from many threads while the boards misbehave, and closing in the middle of it.

#include <atomic>
#include <filesystem>
#include <thread>

#include "system/system_test.h"

namespace qx::test {
namespace {

using namespace std::chrono_literals;

// Runs real devices under faults and checks that requests, frames, threads and descriptors all
// balance. One test torments two boards at once: capture threads share a device while its settings
// change and frames are cut, skipped or stalled. The other repeatedly closes a device that still
// has requests outstanding, then compares the process's thread and descriptor counts with those
// after a first cycle.
class Stress : public SystemTest {
 protected:
  // Adjacent columns differ by 1 and adjacent lines by 3, so shifted or mixed data shows; (10,
  // 100) gives 310 % 256 = 54.
  static int Scene(int x, int y) { return (x + 3 * y) % 256; }

  static bool ShowsScene(const host::Frame& frame) {
    for (int y = 0; y < frame.Image().height; ++y) {
      for (int x = 0; x < frame.Image().width; ++x) {
        if (SampleAt(frame, x, y) != Scene(x, y)) return false;
      }
    }
    return frame.HasImage();
  }

  // Three threads each take as many results as they make requests; a fourth changes settings.
  static void CaptureTogether(host::Device& device) {
    // A thread may receive the result of another's request, so only the totals must match: 24
    // requests, 24 results. Failed frames are accepted, wrong pixels are not.
    const auto capture = [&] {
      for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(device.TryRequest());
        const auto frame = device.Wait(kPatience);
        ASSERT_TRUE(frame) << "a request was lost";
        EXPECT_TRUE(!frame->IsOk() || ShowsScene(*frame));
      }
    };
    const std::jthread threads[] = {std::jthread(capture), std::jthread(capture),
                                    std::jthread(capture)};
    // The last pass, i = 19, leaves Full and Mono8 set.
    for (int i = 0; i < 20; ++i) {
      device["Camera/AoiMode"].SetText(i % 2 ? "Full" : "User");
      device["ImageDestination/PixelFormat"].SetText(i % 3 ? "Mono8" : "RGB888Packed");
    }
  }

  static void Torment(const std::string& serial, host::Device& device) {
    board::BoardControl board(serial);
    board.SetPicture(board::PaintPicture(256, 256, 8, Scene));
    device["Camera/ImageRequestTimeout_ms"].SetText("20");
    for (int round = 0; round < 4; ++round) {
      device["ImagingSubsystem/ImageMemoryManager/Mode"].SetText(round % 2 ? "UsePool"
                                                                           : "Automatic");
      board.CutNextFrame(10);
      board.SkipNextFrame();
      board.PassNextFrame();
      board.StallNextFrame(0);
      CaptureTogether(device);
      EXPECT_FALSE(device.Wait(0ms)) << "a request was delivered twice";
      // Left unclaimed on purpose: Reset must drop all four and give their memory back.
      for (int i = 0; i < 4; ++i) EXPECT_TRUE(device.TryRequest());
      device.Reset();
      EXPECT_EQ(device["ImagingSubsystem/ImageMemoryManager/UsedBlocks"].Get(), 0);
    }
    device["Camera/ImageRequestTimeout_ms"].SetText("30000");
    EXPECT_TRUE(ShowsScene(device.Grab()));
  }

  // Listing /proc/self/fd itself takes a descriptor, which is in both counts and cancels out.
  static auto CountIn(const char* folder) {
    return std::distance(std::filesystem::directory_iterator(folder), {});
  }
};

TEST_F(Stress, TwoFaultyBoardsLoseNoRequestAndSpoilNoFrame) {
  BoardType digital{};
  for (const board::BoardSpec& spec : board::StandardRack()) {
    if (spec.serial == "OD0001") digital = spec.type;
  }
  board::DefineRack({{"OD0001", digital}, {"OD0002", digital}});
  host::Device first = Plugin().Open("OD0001");
  // The second device runs with the decoupler.
  Plugin().FindDevice("OD0002")["UserControlledImageProcessingEnable"].Set(1);
  host::Device second = Plugin().Open("OD0002");
  // Declared after both devices, so it is joined before either is destroyed.
  const std::jthread other([&] { Torment("OD0002", second); });
  Torment("OD0001", first);
}

TEST_F(Stress, ClosingWithRequestsQueuedLeavesNoThreadOrDescriptor) {
  const auto cycle = [&](bool reload) {
    reload ? Restart("OD0001") : Open("OD0001");
    EXPECT_TRUE(Grab().IsOk());
    Set({{"Camera/TriggerMode", "OnRisingEdge"}, {"Camera/ImageRequestTimeout_ms", "0"}});
    // No trigger edge is given, so these stay pending and the short wait returns empty.
    for (int i = 0; i < 4; ++i) Device().Request();
    EXPECT_FALSE(Device().Wait(1ms));
    Set("Camera/TriggerMode", "Off");
    Close();
    EXPECT_FALSE(Board().IsOpen());
  };
  cycle(false);
  const auto threads = CountIn("/proc/self/task");
  const auto descriptors = CountIn("/proc/self/fd");
  constexpr int kCycles = 20;
  // Reloads at i = 0, 4, 8, 12 and 16; one thread leaked by each would reach threads + 5 and fail.
  for (int i = 0; i < kCycles; ++i) cycle(i % 4 == 0);
  // A joined thread may stay listed for a moment; a leak adds one with every reload at least.
  EXPECT_LT(CountIn("/proc/self/task"), threads + kCycles / 4);
  EXPECT_EQ(CountIn("/proc/self/fd"), descriptors);
}

}  // namespace
}  // namespace qx::test
