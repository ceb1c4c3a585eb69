// What a capture driver gets wrong in the field: hanging at stop, losing a request, leaking.

#include <malloc.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <shared_mutex>
#include <thread>

#include "support/blocking_call.h"
#include "system/system_test.h"

namespace qx::test {
namespace {

constexpr int kRequests = 6;
constexpr int kWidth = 64;
constexpr int kHeight = 48;
// A second setting, which a stored load deletes and makes anew, and the request control on it.
constexpr char kDerived[] = "Narrow";
constexpr int kToDerived = 1;
constexpr int kDerivedLeft = 12;
constexpr int kDerivedWidth = 40;
constexpr int kDerivedHeight = 32;

constexpr int kFrameStartEvent = 4;  // its type, as a mask

int Scene(int x, int y) { return (3 * x + 5 * y) & 0xFF; }

// A device that several threads use at once, and the books on its requests.
class BusyDevice {
 public:
  BusyDevice(host::Plugin& plugin, const std::string& serial, bool decoupled, const char* pool)
      : board_(serial), device_(Open(plugin, serial, decoupled)), stored_("Busy" + serial) {
    board_.SetPicture(board::PaintPicture(256, 256, 8, Scene));
    device_["System/RequestCount"].Set(kRequests);
    device_["ImagingSubsystem/ImageMemoryManager/Mode"].Set(pool);
    device_["Camera/ImageRequestTimeout_ms"].Set(5);
    device_["Camera/AoiMode"].Set("User");
    device_["Camera/Aoi/W"].Set(kWidth);
    device_["Camera/Aoi/H"].Set(kHeight);

    device_["Methods/CreateSetting"].Run(kDerived, "Base");
    const std::string derived = std::string("ImagingSubsystem/Setting/") + kDerived + "/";
    device_[derived + "Camera/AoiMode"].Set("User");
    device_[derived + "Camera/Aoi/X"].Set(kDerivedLeft);
    device_[derived + "Camera/Aoi/W"].Set(kDerivedWidth);
    device_[derived + "Camera/Aoi/H"].Set(kDerivedHeight);
    device_[derived + "ImageProcessing/Mirror/MirrorModeGlobal"].Set("LeftRight");
    device_["Methods/CreateRequestControl"].Run(kDerived, "Base");
    device_[std::string("ImagingSubsystem/ImageRequestCtrl/") + kDerived + "/Setting"].Set(
        kDerived);
    device_["Methods/SaveSettings"].Run(stored_, kStoreInRegistry, StorageScope::kUser);
  }

  // One thread's share of the work.
  void Work(int seed, bool withResets) {
    std::mt19937 random(seed);
    for (int turn = 0; turn < 150; ++turn) {
      Disturb(random() % 40, withResets);
      Request(random() % 3 == 0 ? kToDerived : 0);
      if (random() % 4 != 0) Collect(std::chrono::milliseconds(2));
    }
  }

  void CollectAllOutstanding() {
    while (outstanding_ > 0) ASSERT_TRUE(Collect(kPatience)) << "a request was lost";
    EXPECT_EQ(outstanding_, 0);
    EXPECT_FALSE(Collect(std::chrono::milliseconds(0)));
    EXPECT_FALSE(goodFrames_.empty());
  }

  void ExpectAllGivenBack() {
    device_.Reset();
    for (const host::Component request : device_["ImagingSubsystem/Requests"].Entries()) {
      EXPECT_EQ(request["State"].GetText(), "Idle");
    }
    EXPECT_EQ(device_["ImagingSubsystem/ImageMemoryManager/UsedBlocks"].Get(), 0);
    EXPECT_EQ(board_.QueuedSnaps(), 0);
    for (int i = 0; i < kRequests; ++i) EXPECT_TRUE(device_.TryRequest());
  }

 private:
  static host::Device Open(host::Plugin& plugin, const std::string& serial, bool decoupled) {
    plugin.FindDevice(serial)["UserControlledImageProcessingEnable"].Set(decoupled);
    return plugin.Open(serial);
  }

  void Disturb(unsigned choice, bool withResets) {
    const host::Component mirror = device_["ImageProcessing/Mirror/MirrorModeGlobal"];
    switch (choice) {
      case 0:
        return board_.StallNextFrame(0);
      case 1:
        return board_.CutNextFrame(kHeight / 2);
      case 2:
        return board_.SkipNextFrame();
      case 3:
        return mirror.Set("LeftRight");
      case 4:
        return mirror.Set("Off");
      case 5:
        return device_["Camera/Aoi/X"].Set(0);
      case 6:
        return device_["Camera/Aoi/X"].Set(20);
      case 7:
        return device_["ImageDestination/PixelFormat"].Set("Mono16");
      case 8:
        return device_["ImageDestination/PixelFormat"].Set("Auto");
      case 9:
        if (withResets) device_.Reset();
        return;
      case 10: {
        // Puts back what the cases above change, and replaces the derived setting.
        const std::unique_lock lock(loading_);
        device_["Methods/LoadSettings"].Run(stored_, kStoreInRegistry, StorageScope::kUser);
      }
    }
  }

  // Under a lock, so that no thread collects the request before its control is noted.
  void Request(int control) {
    const std::lock_guard lock(mutex_);
    if (const std::optional<int> number = device_.TryRequest(control)) {
      controls_.at(*number) = control;
      ++outstanding_;
    }
  }

  bool Collect(std::chrono::milliseconds timeout) {
    std::optional<host::Frame> frame;
    try {
      frame = device_.Wait(timeout);
    } catch (const host::Error& error) {
      EXPECT_EQ(error.Code(), kErrWaitAbandoned);
    }
    if (!frame) return false;
    --outstanding_;
    std::atomic<bool>& held = held_.at(frame->RequestNumber());
    EXPECT_FALSE(held.exchange(true)) << "a request was delivered twice";
    if (frame->IsOk()) Check(*frame, ControlOf(frame->RequestNumber()));
    held = false;
    return true;
  }

  int ControlOf(int number) {
    const std::lock_guard lock(mutex_);
    return controls_.at(number);
  }

  // The setting follows from the control. The base setting's values change, and its frames tell
  // them; only loads touch the derived setting, and they put back the same values.
  void Check(const host::Frame& frame, int control) {
    const bool derived = control == kToDerived;
    {
      // The name is told by the setting's handle, which a load replaces: it reads right once the
      // load is over.
      const std::shared_lock lock(loading_);
      EXPECT_EQ(frame["Info/SettingUsed"].GetText(), derived ? kDerived : "Base");
    }
    const host::Picture& image = frame.Image();
    const auto [width, height] =
        derived ? std::pair(kDerivedWidth, kDerivedHeight) : std::pair(kWidth, kHeight);
    ASSERT_EQ(std::pair(image.width, image.height), std::pair(width, height));
    const bool mirrored = frame["Info/ImageProcessingResults/Mirror"].GetText() == "Applied";
    const int left = frame["Image/OffsetX"].Get();
    if (derived) {
      EXPECT_EQ(std::pair(mirrored, left), std::pair(true, kDerivedLeft));
    }
    const int size = image.format == ibpfMono16 ? 2 : 1;  // widened, the value is the high byte
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        wrong +=
            image.Line(y)[x * size + size - 1] != Scene(left + (mirrored ? width - 1 - x : x), y);
      }
    }
    EXPECT_EQ(wrong, 0);
    const int number = frame["Info/FrameNr"].Get();
    const std::lock_guard lock(mutex_);
    EXPECT_TRUE(goodFrames_.insert(number).second) << "a frame was delivered twice";
  }

  board::BoardControl board_;
  host::Device device_;
  std::atomic<int> outstanding_ = 0;  // exact only until the first reset
  const std::string stored_;          // the name the device's settings are saved under
  std::array<std::atomic<bool>, kRequests> held_{};
  std::shared_mutex loading_;              // held alone by a load
  std::mutex mutex_;                       // guards the two below
  std::array<int, kRequests> controls_{};  // by which each request was queued last
  std::set<int> goodFrames_;
};

using Endurance = SystemTest;

TEST_F(Endurance, NoRequestIsLostOrCorruptedAmongThreadsFaultsAndResets) {
  for (const bool decoupled : {false, true}) {
    for (const char* pool : {"Automatic", "UsePool"}) {
      SCOPED_TRACE(std::string(pool) + (decoupled ? ", decoupled" : ""));
      board::DefineRack(board::StandardRack());  // without the last round's faults
      BusyDevice first(Plugin(), "OD0001", decoupled, pool);
      BusyDevice second(Plugin(), "OC0001", decoupled, pool);
      const auto work = [&](bool withResets) {
        std::vector<std::jthread> threads;
        for (int seed = 0; seed < 6; ++seed) {
          threads.emplace_back(&BusyDevice::Work, seed % 2 ? &first : &second, seed, withResets);
        }
      };
      work(false);
      first.CollectAllOutstanding();
      second.CollectAllOutstanding();
      work(true);
      first.ExpectAllGivenBack();
      second.ExpectAllGivenBack();
    }
  }
}

// A thread that waits for a frame or an event must neither keep the device from closing nor find it
// gone under its feet: the close ends each wait as abandoned, whatever its time-out.
TEST_F(Endurance, ClosingEndsEveryWait) {
  const int timeouts[] = {-1, static_cast<int>(std::chrono::milliseconds(kPatience).count())};
  for (const char* serial : {"OD0001", "OC0001"}) {  // the second has events
    SCOPED_TRACE(serial);
    Plugin().FindDevice(serial)["ResultQueueCount"].Set(2);
    Open(serial);
    std::vector<BlockingCall> waits;
    for (const int queue : {0, 1}) {
      for (const int timeout : timeouts) {
        waits.emplace_back([method = At("Methods/ImageRequestWaitFor"), timeout, queue] {
          return static_cast<int>(method.Call(timeout, queue));
        });
      }
    }
    if (const std::optional<host::Component> events =
            Device().DriverData().Find("EventSubSystem")) {
      (*events)["Settings/FrameStart/Mode"].Set("Notify");
      for (const int timeout : timeouts) {
        waits.emplace_back([method = (*events)["EventWaitFor"], timeout] {
          return static_cast<int>(method.Call(timeout, kFrameStartEvent));
        });
      }
    }
    for (const BlockingCall& wait : waits) EXPECT_TRUE(wait.AwaitAsleep());
    Close();
    for (BlockingCall& wait : waits) EXPECT_EQ(wait.Result(), kErrWaitAbandoned);
  }
}

int EntriesOf(const char* folder) {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

TEST_F(Endurance, ClosingWithRequestsQueuedLeavesNothingBehind) {
  const auto cycle = [&](int number) {
    if (number % 10 == 0) Restart("OC0001");
    Close();  // the entry takes these options only while the device is closed
    const host::Component entry = Plugin().FindDevice("OC0001");
    entry["UserControlledImageProcessingEnable"].Set(number % 2);
    entry["ResultQueueCount"].Set(2);
    Open("OC0001");
    Set({{"EventSubSystem/Settings/FrameStart/Mode", "Notify"},
         {"Camera/TriggerMode", number % 3 ? "OnRisingEdge" : "Off"},
         {"Camera/ImageRequestTimeout_ms", "0"}});
    while (Device().TryRequest()) {
    }
    // On a queue that no request control sends to.
    BlockingCall wait([method = At("Methods/ImageRequestWaitFor")] {
      int result = 0;
      const int refused = CodeOf([&] { result = static_cast<int>(method.Call(-1, 1)); });
      return refused != 0 ? refused : result;
    });
    ASSERT_TRUE(Board().WaitForSnaps(number % 3 == 1 ? 4 : 0));  // else the close overtakes them
    EXPECT_TRUE(wait.AwaitAsleep());
    Close();
    EXPECT_FALSE(Board().IsOpen());
    // A thread found asleep may still be on its way into the method, waiting for the tree's lock:
    // a call that comes once the close has begun is refused, as the device is gone.
    EXPECT_THAT(wait.Result(), testing::AnyOf(kErrWaitAbandoned, kErrComponentIDInvalid));
  };
  const auto heapInUse = [] { return mallinfo2().uordblks + mallinfo2().hblkhd; };

  // The board paints its test scene at the first frame of the process, and a close may overtake
  // every frame of the cycles.
  Open("OC0001");
  EXPECT_THAT(Summary(Grab()), testing::StartsWith("OK"));
  Close();
  for (int number = 0; number < 12; ++number) cycle(number);
  const int threads = EntriesOf("/proc/self/task");
  const int descriptors = EntriesOf("/proc/self/fd");
  const int lists = host::Component{kRootHandle}.Count();
  const std::size_t heap = heapInUse();

  for (int number = 0; number < 36; ++number) cycle(number);
  // The threads that the last close has joined may still be listed for a moment.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (EntriesOf("/proc/self/task") > threads && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  EXPECT_LE(EntriesOf("/proc/self/task"), threads);
  EXPECT_EQ(EntriesOf("/proc/self/fd"), descriptors);
  EXPECT_EQ(host::Component{kRootHandle}.Count(), lists);
  // The tree notes each released list ID, in two bytes, until every ID has been used once.
  EXPECT_LE(heapInUse(), heap + 256 * 1024);  // the leak sanitizer finds what is smaller
}

}  // namespace
}  // namespace qx::test
