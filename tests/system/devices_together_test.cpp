// Several devices of one process share the tree with threads that read and write it.

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "system/system_test.h"

namespace qx::test {
namespace {

using testing::AnyOf;
using testing::Eq;

constexpr int kFrames = 60;
constexpr int kSide = 32;

// Reads every property of a list and of the lists below it.
void ReadAll(const host::Component& list) {
  for (const host::Component& entry : list.Entries()) {
    if (entry.Type() == ComponentType::kList) {
      ReadAll(entry);
    } else if (entry.Type() != ComponentType::kMethod) {
      entry.GetText();
    }
  }
}

struct Station {
  Station(host::Plugin& plugin, const std::string& serial)
      : board(serial), device(std::make_unique<host::Device>(plugin.Open(serial))) {
    board.SetPicture(board::PaintPicture(kSide, kSide, 8, [](int x, int y) { return x ^ y; }));
    (*device)["Camera/AoiMode"].Set("User");
    (*device)["Camera/Aoi/W"].Set(kSide);
    (*device)["Camera/Aoi/H"].Set(kSide);
    lists = {(*device)["Statistics"], (*device)["Camera"], (*device)["ImageDestination"],
             (*device)["Info"], (*device)["ImagingSubsystem/Requests"]};
    mirror = (*device)["ImageProcessing/Mirror/MirrorModeGlobal"];
  }

  board::BoardControl board;
  std::unique_ptr<host::Device> device;
  std::vector<host::Component> lists;
  host::Component mirror;
  std::atomic<int> goodFrames{0};
};

using DevicesTogether = SystemTest;

// Reads of a closed device's handles fail as those of any dead list; the others keep capturing.
TEST_F(DevicesTogether, CaptureWhileOthersReadAndWriteAndOneCloses) {
  std::vector<std::unique_ptr<Station>> stations;
  for (const char* serial : {"OD0001", "OC0001", "PC0001"}) {
    stations.push_back(std::make_unique<Station>(Plugin(), serial));
  }
  Station& closing = *stations.front();

  std::atomic<bool> capturing{true};
  std::atomic<bool> closed{false};
  std::mutex failuresMutex;
  std::vector<int> failures;  // codes of the reads that failed on the closed device
  std::vector<std::jthread> others;
  for (const auto& station : stations) {
    const bool staysOpen = station.get() != &closing;
    for (int reader = 0; reader < 2; ++reader) {
      others.emplace_back([&, s = station.get(), staysOpen] {
        // The closed device's readers go on until each has seen its lists gone.
        for (std::size_t turn = 0; staysOpen ? capturing.load() : true; ++turn) {
          const bool afterClose = closed.load();
          try {
            ReadAll(s->lists[turn % s->lists.size()]);
          } catch (const host::Error& error) {
            if (staysOpen) ADD_FAILURE() << error.what();
            const std::lock_guard lock(failuresMutex);
            failures.push_back(error.Code());
            if (afterClose || staysOpen) return;
          }
        }
      });
    }
    if (staysOpen) {
      others.emplace_back([&, s = station.get()] {
        for (int turn = 0; capturing; ++turn) s->mirror.Set(turn % 2 ? "TopDown" : "Off");
      });
    }
  }

  {
    std::vector<std::jthread> captures;
    for (const auto& station : stations) {
      captures.emplace_back([s = station.get(), &closing, &closed] {
        s->device->Capture(kFrames, [s](host::Frame& frame, int) {
          if (frame.IsOk() && frame.Image().width == kSide && frame.Image().height == kSide) {
            ++s->goodFrames;
          }
        });
        if (s != &closing) return;
        s->device.reset();
        closed = true;
      });
    }
  }
  capturing = false;
  others.clear();

  for (const auto& station : stations) EXPECT_EQ(station->goodFrames, kFrames);
  ASSERT_FALSE(failures.empty());
  for (const int code : failures) {
    EXPECT_THAT(code, AnyOf(Eq(kErrInvalidListID), Eq(kErrComponentIDInvalid)));
  }
}

}  // namespace
}  // namespace qx::test
