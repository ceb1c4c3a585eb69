/*
 * Measures the built plug-in as an application meets it: a device is opened on a simulated board
 * and frames are captured through the host library. Station ties together the board's picture, the
 * plug-in and the device, and offers timers for streams, single frames and peers working on the
 * same scene. Other cases read the process's processor time, resident memory and page faults, or
 * time the opening and closing of a device and the loading and saving of settings. The cases leave
 * their results in the state's counters, and the names of those decide where the report puts them.
 */
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <stdexcept>

#include "bench/cases.h"
#include "bench/workload.h"
#include "board/control.h"
#include "host/host.h"
#include "support/scoped_variable.h"

namespace qx::bench {
namespace {

constexpr char kSerial[] = "OD0001";
constexpr int kSettlingFrames = 100;
const cv::Size kTinySize{16, 16};
const cv::Size kPacedSize{1024, 768};

// An open board whose camera shows the scene.
class Station {
 public:
  explicit Station(cv::Size size, const Settings& settings = {}) : scene_(Scene(size, 1, 8)) {
    board::BoardControl(kSerial).SetPicture(board::PaintPicture(
        size.width, size.height, 8, [&](int x, int y) { return scene_.at<std::uint8_t>(y, x); }));
    // The window has to match the scene, because Check rejects a frame of another size.
    const Settings window{
        {"CameraDescriptions/Digital_Generic/ActiveVideoAoi/W", std::to_string(size.width)},
        {"CameraDescriptions/Digital_Generic/ActiveVideoAoi/H", std::to_string(size.height)}};
    for (const auto& [path, value] : window + settings) device_[path].SetText(value);
  }

  host::Device& Device() { return device_; }

  // Looks at the result and the size but reads no pixels, as it also runs inside timed captures.
  void Check(const host::Frame& frame) const {
    if (!frame.IsOk()) throw std::runtime_error(frame.ResultText());
    if (cv::Size(frame.Image().width, frame.Image().height) != scene_.size()) {
      throw std::runtime_error("The frame has another size than was asked for");
    }
  }

  // From the request to the unlock. That includes the simulated board's transfer, which is a copy.
  double TimeFrame() { return TimeStream(1); }

  // The milliseconds per frame with all requests in flight.
  double TimeStream(int frames) {
    const auto check = [&](host::Frame& frame, int) { Check(frame); };
    // This is throughput, not latency: 16 frames that take 24 ms together count as 1.5 ms each.
    return MillisecondsOf([&] { device_.Capture(frames, check); }) / frames;
  }

  // Times `work` on a frame that has just arrived.
  double TimePeer(const auto& work) {
    // A new copy, made before the clock starts, lets `work` destroy the frame and finds it just
    // written, as a frame from the board would be.
    scene_.copyTo(frame_);
    return MillisecondsOf([&] { work(frame_); });
  }

  double TimeCopy(int channels) {
    // Allocates on the first call and then keeps the matrix. With 3 channels the target has the
    // size of an RGB result, although the scene has one channel.
    copy_.create(scene_.size(), CV_8UC(channels));
    return TimePeer([&](const cv::Mat& frame) { PlainCopy(frame, copy_); });
  }

 private:
  const cv::Mat scene_;
  cv::Mat frame_;
  cv::Mat copy_;
  // The order of these three matters: the plug-in is loaded with the rack in place, the device is
  // opened from the plug-in, and destruction runs the other way round.
  board::FreshRack rack_;
  host::Plugin plugin_;
  host::Device device_ = plugin_.Open(kSerial);
};

Settings ColourPipeline() {
  return Settings{{"CameraDescriptions/Digital_Generic/Format", "Bayer"},
                  {"ImageProcessing/BayerConversionMode", "LinearInterpolation"}} +
         DeliverAs("RGB888Packed") + TwistSettings() + GammaSettings();
}

void Pipeline(benchmark::State& state, const Effort& effort, int framesInARow) {
  Station station(kFrameSize, ColourPipeline());
  // Kept outside the lambda so that the calls after the first reuse the memory.
  cv::Mat colour, twisted;
  const auto threeCalls = [&](const cv::Mat& mosaic) {
    cv::cvtColor(mosaic, colour, cv::COLOR_BayerBG2BGR);
    Twist(colour, twisted);
    Gamma(twisted);
  };
  RunContest(state, effort,
             {{kDriver, [&] { return station.TimeStream(framesInARow); }},
              {kOpenCv, [&] { return station.TimePeer(threeCalls); }},
              {kCopy, [&] { return station.TimeCopy(3); }}});
  state.counters[kTarget] = 0.6;
}

// The same chain with the benchmark's own threads on half the cores, in turns with the idle
// machine.
void BusyPipeline(benchmark::State& state, const Effort& effort, int framesInARow) {
  Station station(kFrameSize, ColourPipeline());
  const auto stream = [&] { return station.TimeStream(framesInARow); };
  // The same function enters twice, so the load on the cores is the one difference between the two
  // counters.
  RunContest(state, effort, {{kIdle, stream}, {kBusy, stream, true}});
  // A limit for busy over idle here, not for the driver over OpenCV: 3 ms on the idle machine
  // allow 6 ms on the busy one.
  state.counters[kTarget] = 2;
}

// The processor time of the whole process, all its threads together.
double CpuMilliseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto milliseconds = [](const timeval& time) {
    return time.tv_sec * 1e3 + time.tv_usec / 1e3;
  };
  // User and system time are added, so work that the kernel does for the process counts as well.
  return milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
}

// A camera that sends `rate` frames a second, whatever the driver asks for, through the colour
// chain with all requests in flight. What a frame costs the processor, and how many arrive.
struct PacedRun {
  double cpuPerFrame = 0;
  double framesPerSecond = 0;
};

PacedRun RunPaced(int rate, int frames) {
  // Declared before the station, so the variable is set from before the plug-in is loaded until
  // after it has gone.
  const test::ScopedVariable pace("QX_BOARD_FPS", std::to_string(rate));
  Station station(kPacedSize, ColourPipeline());
  const auto check = [&](host::Frame& frame, int) { station.Check(frame); };
  // Untimed frames to get going, a tenth of a second's worth but at least 4: 25 frames/s give 4,
  // 200 give 20.
  station.Device().Capture(std::max(rate / 10, 4), check);
  const double cpu = CpuMilliseconds();
  const double wall = MillisecondsOf([&] { station.Device().Capture(frames, check); });
  // 50 frames in 2000 ms are 25 frames/s. A camera at 1000 frames/s whose 2000 frames take 2500 ms
  // shows as 800.
  return {(CpuMilliseconds() - cpu) / frames, frames * 1e3 / wall};
}

// Two seconds' worth, 5000 frames for a free-running camera (rate 0), or a few where the case only
// shows that it works.
int PacedFrames(const Effort& effort, int rate) {
  return effort.longRunFrames < kFullEffort.longRunFrames ? 10 : 2 * (rate > 0 ? rate : 2500);
}

void PacedCpu(benchmark::State& state, const Effort& effort, int rate) {
  // A single run without rounds. The mean over its frames takes the place of RunContest's median.
  state.counters["ms"] = RunPaced(rate, PacedFrames(effort, rate)).cpuPerFrame;
}

void PacedDelivery(benchmark::State& state, const Effort& effort, int rate) {
  state.counters["frames/s delivered"] = RunPaced(rate, PacedFrames(effort, rate)).framesPerSecond;
}

void RequestOverhead(benchmark::State& state, const Effort& effort) {
  Station station(kTinySize);
  // Full effort makes this 1000 frames and the default 2. Fewer than 100 longRunFrames would give
  // 0 and leave TimeStream nothing to divide by.
  const int frames = effort.longRunFrames / 100;
  // The samples are rates instead of times: 0.05 ms per frame become 20,000 frames/s. The median
  // works the same on them.
  RunContest(state, effort, {{"frames/s", [&] { return 1000 / station.TimeStream(frames); }}});
}

// A frame that still occupies its block of the capture memory has not been copied.
void UnchangedFrame(benchmark::State& state, const Effort& effort, bool usePool) {
  const std::string memory = "ImagingSubsystem/ImageMemoryManager/";
  // A block has one byte per pixel, exactly what an 8-bit frame of this size needs.
  const Settings pool{{memory + "Mode", "UsePool"},
                      {memory + "Pool/PoolBlockSize_bytes", std::to_string(kFrameSize.area())}};
  Station station(kFrameSize, usePool ? pool : Settings{});
  cv::Mat copy;
  const auto oneCopy = [&](const cv::Mat& frame) { frame.copyTo(copy); };
  RunContest(state, effort,
             {{"ms per frame, with the board's transfer", [&] { return station.TimeFrame(); }},
              {"ms per copy", [&] { return station.TimePeer(oneCopy); }}});
  // `held` has to live until the next line has read the count, or the frame would no longer be
  // there to occupy a block.
  const host::Frame held = station.Device().Grab();
  state.counters["capture blocks held by a frame"] = station.Device()[memory + "UsedBlocks"].Get();
}

struct MemoryUse {
  static MemoryUse Now() {
    long pages = 0, residentPages = 0;
    // The first number in statm is the total size and the second the resident part, both in pages.
    // Both stay 0 if the file cannot be opened.
    std::ifstream("/proc/self/statm") >> pages >> residentPages;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // The values follow the order in which the fields are declared. With pages of 4096 bytes,
    // 25,600 resident pages are 104,857,600 bytes.
    return {residentPages * getpagesize(), usage.ru_minflt + usage.ru_majflt};
  }

  long residentBytes = 0;
  long pageFaults = 0;
};

void SteadyMemory(benchmark::State& state, cv::Size size, int frames) {
  Station station(size, ColourPipeline());
  // The first reading stands in if the run ends before frame 100. Growth then counts from before
  // the capture.
  MemoryUse settled = MemoryUse::Now(), last;
  station.Device().Capture(frames, [&](host::Frame& frame, int number) {
    station.Check(frame);
    // Both readings are taken within the one capture, so what its start and its end allocate stays
    // out of the difference.
    if (number + 1 == kSettlingFrames) settled = MemoryUse::Now();
    if (number + 1 == frames) last = MemoryUse::Now();
  });
  state.counters["frames"] = frames;
  // Whole KiB, with the rest cut off. The number is negative if the process has shrunk.
  state.counters["KiB grown since frame 100"] = (last.residentBytes - settled.residentBytes) / 1024;
  state.counters["page faults since frame 100"] = last.pageFaults - settled.pageFaults;
}

void LargeFrames(benchmark::State& state, const Effort& effort) {
  const auto costPerPixel = [&](cv::Size size) {
    Station station(size, ColourPipeline());
    RunContest(state, effort,
               {{kDriver, [&] { return station.TimeFrame(); }},
                {kCopy, [&] { return station.TimeCopy(3); }}});
    // Takes the times out and leaves the state without counters, so that the second size starts
    // afresh and the report lists just the two ratios below.
    const benchmark::UserCounters times = std::exchange(state.counters, {});
    return std::pair(times.at(kDriver) / size.area(), times.at(kCopy) / size.area());
  };
  const auto [driver, copy] = costPerPixel(kFrameSize);
  // Doubling both sides gives four times the pixels. If 4 ms grow to 20 ms, the cost per pixel has
  // grown by 20 / 4 / 4 = 1.25. The plain copy shows how much of such growth memory alone accounts
  // for.
  const auto [largeDriver, largeCopy] = costPerPixel(kFrameSize * 2);
  state.counters["times for the driver"] = largeDriver / driver;
  state.counters["times for the plain copy"] = largeCopy / copy;
}

void OpenAndClose(benchmark::State& state, const Effort& effort) {
  const board::FreshRack rack;
  const host::Plugin plugin;
  std::optional<host::Device> device;
  const auto open = [&] {
    // The previous device is closed before the clock starts, so the time covers the opening alone.
    device.reset();
    return MillisecondsOf([&] { device.emplace(plugin.Open(kSerial)); });
  };
  const auto close = [&] {
    open();
    // A frame is captured first, so that the time is that of closing a device that has been in
    // use.
    device->Grab();
    return MillisecondsOf([&] { device.reset(); });
  };
  RunContest(state, effort, {{"ms to open", open}, {"ms to close", close}});
}

// A load of many settings should take about as much longer as there are more, whether each is
// derived from "Base" or from the one before.
void ManySettings(benchmark::State& state, const Effort& effort) {
  const board::FreshRack rack;
  const host::Plugin plugin;
  std::optional<host::Device> device;
  // Saves files of settings that grow to each count in turn, on the device opened anew, and
  // returns the timings of their loads. Each load replaces the settings of the one before.
  const auto saved = [&](bool isChain, std::vector<int> counts) {
    device.reset();
    device.emplace(plugin.Open(kSerial));
    const std::string shape = isChain ? "Chain" : "Bench";
    std::vector<std::function<double()>> loads;
    int created = 0;
    for (const int count : counts) {
      // `created` carries on from one count to the next: the file for 50 is saved first, then 150
      // more settings are added for the one with 200.
      for (; created < count; ++created) {
        const std::string base =
            isChain && created > 0 ? shape + std::to_string(created - 1) : "Base";
        (*device)["Methods/CreateSetting"].Run(shape + std::to_string(created), base);
      }
      const std::string name = shape + "File" + std::to_string(count);
      (*device)["Methods/SaveSettings"].Run(name, kStoreInRegistry, StorageScope::kUser);
      // `name` is copied, but `device` is a reference, so a load runs on whichever device is open
      // when it is called.
      loads.push_back([&device, name] {
        return MillisecondsOf([&] {
          (*device)["Methods/LoadSettings"].Run(name, kStoreInRegistry, StorageScope::kUser);
        });
      });
    }
    return loads;
  };
  const auto flat = saved(false, {50, 200});
  // This reopens the device. The loads in `flat` then run on the new one and find their files by
  // name in the user's store.
  const auto chain = saved(true, {50, 200});
  // The save of a chain just loaded, as another stored setting.
  const auto saveAfter = [&device](const std::function<double()>& load) {
    return [&device, &load] {
      // Loaded anew before each timed save, because the other contenders replace the settings
      // between turns.
      load();
      return MillisecondsOf([&] {
        (*device)["Methods/SaveSettings"].Run("ChainSaved", kStoreInRegistry, StorageScope::kUser);
      });
    };
  };
  RunContest(state, effort,
             {{"ms for 50", flat[0]},
              {"ms for 200", flat[1]},
              {"ms for a chain of 50", chain[0]},
              {"ms for a chain of 200", chain[1]},
              {"ms to save a chain of 50", saveAfter(chain[0])},
              {"ms to save a chain of 200", saveAfter(chain[1])}});
  auto& counters = state.counters;
  // About 4 means that the time grows in step with the number of settings, while 16 would mean
  // with its square. The names must match those above exactly, since a misspelt one would add a
  // counter of 0.
  counters["times as long for 4 times as many"] = counters["ms for 200"] / counters["ms for 50"];
  counters["times as long for a chain 4 times as deep"] =
      counters["ms for a chain of 200"] / counters["ms for a chain of 50"];
  counters["times as long to save a chain 4 times as deep"] =
      counters["ms to save a chain of 200"] / counters["ms to save a chain of 50"];
}

}  // namespace

// Names such as "the same" refer to the case entered just before, so the order of these calls
// carries meaning.
void AddPluginCases(const Effort& effort) {
  using State = benchmark::State;
  AddCase("Bayer, twist and gamma through the plug-in", [=](State& s) { Pipeline(s, effort, 1); });
  AddCase("the same, four requests in flight", [=](State& s) { Pipeline(s, effort, 16); });
  AddCase("Bayer, twist and gamma, half the cores busy",
          [=](State& s) { BusyPipeline(s, effort, 1); });
  AddCase("four requests in flight, half the cores busy",
          [=](State& s) { BusyPipeline(s, effort, 16); });
  AddCase("16 x 16, four requests in flight", [=](State& s) { RequestOverhead(s, effort); });
  AddCase("CPU per frame, 1024 x 768, Bayer, twist and gamma, camera at 25 frames/s",
          [=](State& s) { PacedCpu(s, effort, 25); });
  AddCase("CPU per frame, the same, camera at 200 frames/s",
          [=](State& s) { PacedCpu(s, effort, 200); });
  AddCase("the same, camera at 1000 frames/s", [=](State& s) { PacedDelivery(s, effort, 1000); });
  AddCase("the same, free-running camera", [=](State& s) { PacedDelivery(s, effort, 0); });
  AddCase("unchanged frame, ring pool", [=](State& s) { UnchangedFrame(s, effort, false); });
  AddCase("unchanged frame, UsePool", [=](State& s) { UnchangedFrame(s, effort, true); });
  AddCase("memory, 16 x 16", [=](State& s) { SteadyMemory(s, kTinySize, effort.longRunFrames); });
  AddCase("memory, 2448 x 2048", [=](State& s) {
    // Goes at least one frame past the settling point: 200 longRunFrames give 101 frames, 100,000
    // give 600.
    SteadyMemory(s, kFrameSize, kSettlingFrames + effort.longRunFrames / 200);
  });
  AddCase("cost per pixel, 20 against 5 megapixels", [=](State& s) { LargeFrames(s, effort); });
  AddCase("opening and closing", [=](State& s) { OpenAndClose(s, effort); });
  AddCase("loading 50 and 200 settings, and chains as deep",
          [=](State& s) { ManySettings(s, effort); });
}

}  // namespace qx::bench
