// Several devices in one process, and threads that read properties while a device captures: what
// they cost each other through the one tree that they share.

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/cases.h"
#include "board/control.h"
#include "host/host.h"

namespace qx::bench {
namespace {

using Clock = std::chrono::steady_clock;

// A turn is a run of many frames already, so that one sample per turn is enough.
Effort Turns(const Effort& effort) { return {effort.rounds, 1, {}, 0}; }

// The processor time of the whole process, all threads.
double ProcessSeconds() {
  timespec time{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
  return static_cast<double>(time.tv_sec) + 1e-9 * static_cast<double>(time.tv_nsec);
}

struct Pace {
  double framesPerSecond = 0;
  // Processor time of the process over the time taken: how many cores the devices kept busy.
  double coresBusy = 0;
};

// Frames per second that the devices deliver in all, each capturing free-running on a thread of its
// own, until the first of them has had `framesEach`. Were they each to capture as many, those that
// finished early would leave the machine to the others, and the figure would be the slowest
// device's pace times their number.
Pace TogetherPace(const std::vector<host::Device*>& devices, int framesEach) {
  std::atomic<bool> stop{false};
  Clock::time_point end;  // set by the device that stops them all, with the processor time then
  double endProcessSeconds = 0;
  std::vector<int> delivered(devices.size());
  std::vector<std::thread> threads;
  const double startProcessSeconds = ProcessSeconds();
  const auto start = Clock::now();
  for (std::size_t i = 0; i < devices.size(); ++i) {
    threads.emplace_back([&, i] {
      int frames = 0;
      devices[i]->Capture(
          framesEach,
          [&](host::Frame& frame, int) {
            if (!frame.IsOk()) throw std::runtime_error(frame.ResultText());
            if (stop.load()) return;
            if (++frames == framesEach && !stop.exchange(true)) {
              end = Clock::now();
              endProcessSeconds = ProcessSeconds();
            }
          },
          &stop);
      delivered[i] = frames;
    });
  }
  for (std::thread& thread : threads) thread.join();
  const double seconds = std::chrono::duration<double>(end - start).count();
  return {std::accumulate(delivered.begin(), delivered.end(), 0.0) / seconds,
          (endProcessSeconds - startProcessSeconds) / seconds};
}

double TogetherPerSecond(const std::vector<host::Device*>& devices, int framesEach) {
  return TogetherPace(devices, framesEach).framesPerSecond;
}

double Median(std::vector<double> samples) {
  std::ranges::sort(samples);
  return samples[samples.size() / 2];
}

// Every board of the standard rack open in one process.
struct Rack {
  explicit Rack(int size) {
    const auto specs = board::StandardRack();
    for (int i = 0; i < size; ++i) {
      const std::string& serial = specs.at(i).serial;
      devices.push_back(std::make_unique<host::Device>(plugin.Open(serial)));
    }
  }

  std::vector<host::Device*> All() const {
    std::vector<host::Device*> all;
    for (const auto& device : devices) all.push_back(device.get());
    return all;
  }

  board::FreshRack rack;
  host::Plugin plugin;
  std::vector<std::unique_ptr<host::Device>> devices;
};

// Seven boards of the default frame, without processing. The cores that each kept busy alone,
// summed, are those that the boards would need together to keep their pace: where that is more than
// the machine has free, the row is bound by the processor and not by what the boards share.
void SevenDevices(benchmark::State& state, const Effort& effort) {
  Rack rack(7);
  const int frames = effort.longRunFrames / 50;
  std::vector<double> coresAlone;
  std::vector<double> coresTogether;
  RunContest(state, Turns(effort),
             {{"frames/s as the sum of each alone",
               [&] {
                 Pace sum;
                 for (host::Device* device : rack.All()) {
                   const Pace alone = TogetherPace({device}, frames);
                   sum.framesPerSecond += alone.framesPerSecond;
                   sum.coresBusy += alone.coresBusy;
                 }
                 coresAlone.push_back(sum.coresBusy);
                 return sum.framesPerSecond;
               }},
              {"frames/s together", [&] {
                 const Pace together = TogetherPace(rack.All(), frames);
                 coresTogether.push_back(together.coresBusy);
                 return together.framesPerSecond;
               }}});
  state.counters["times the sum alone"] =
      state.counters["frames/s together"] / state.counters["frames/s as the sum of each alone"];
  state.counters["cores busy as the sum of each alone"] = Median(coresAlone);
  state.counters["cores busy together"] = Median(coresTogether);
}

// Two boards of 64 x 64 frames against one of them.
void TwoSmallDevices(benchmark::State& state, const Effort& effort) {
  Rack rack(2);
  // Both are Camera Link boards.
  for (host::Device* device : rack.All()) {
    for (const char* side : {"W", "H"}) {
      (*device)[std::string("CameraDescriptions/CameraLink_Generic/ActiveVideoAoi/") + side].Set(
          64);
    }
  }
  const int frames = effort.longRunFrames / 50;
  RunContest(state, Turns(effort),
             {{"frames/s of one", [&] { return TogetherPerSecond({rack.All()[0]}, frames); }},
              {"frames/s of two", [&] { return TogetherPerSecond(rack.All(), frames); }}});
  state.counters["times one"] =
      state.counters["frames/s of two"] / state.counters["frames/s of one"];
}

// Reads every property of a list and of the lists below it, as a user interface shows them.
void ReadAll(const host::Component& list) {
  for (const host::Component& entry : list.Entries()) {
    if (entry.Type() == ComponentType::kList) {
      ReadAll(entry);
    } else if (entry.Type() != ComponentType::kMethod) {
      benchmark::DoNotOptimize(entry.GetText());
    }
  }
}

// Threads that read until they are stopped, each taking its turn of the lists given.
class Readers {
 public:
  Readers(int count, const std::vector<host::Component>& lists, std::chrono::microseconds rest) {
    for (int i = 0; i < count; ++i) {
      threads_.emplace_back([this, lists, rest, i] {
        for (std::size_t turn = i; !stop_.load(std::memory_order_relaxed); ++turn) {
          ReadAll(lists[turn % lists.size()]);
          if (rest.count() > 0) std::this_thread::sleep_for(rest);
        }
      });
    }
  }
  Readers(const Readers&) = delete;
  ~Readers() {
    stop_ = true;
    for (std::thread& thread : threads_) thread.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// OC0001 free-running, alone and with readers, in turns.
void PaceWithReaders(benchmark::State& state, const Effort& effort) {
  Rack rack(1);
  host::Device& device = *rack.All()[0];
  const std::vector<host::Component> statistics{device["Statistics"]};
  const std::vector<host::Component> mixed{
      device["Statistics"], device["Camera"], device["ImageDestination"],
      device["System"],     device["Info"],   device["ImagingSubsystem/Requests/Entry 0"]};
  const int frames = effort.longRunFrames / 50;
  const auto pace = [&](int count, const std::vector<host::Component>& lists,
                        std::chrono::microseconds rest) {
    const Readers readers(count, lists, rest);
    return TogetherPerSecond({&device}, frames);
  };
  using std::chrono::microseconds;
  RunContest(
      state, Turns(effort),
      {{"alone", [&] { return pace(0, statistics, {}); }},
       {"with 1 Statistics reader", [&] { return pace(1, statistics, {}); }},
       {"with 4 Statistics readers", [&] { return pace(4, statistics, {}); }},
       {"with 16 mixed readers resting 100 us", [&] { return pace(16, mixed, microseconds{100}); }},
       {"with 16 mixed readers", [&] { return pace(16, mixed, {}); }}});
  const double alone = state.counters["alone"];
  state.counters.erase("alone");
  for (auto& [name, counter] : state.counters) counter = counter / alone;
  state.counters["frames/s alone"] = alone;
  state.counters["frames/s alone"] = alone;
}

}  // namespace

void AddSharedTreeCases(const Effort& effort) {
  using State = benchmark::State;
  AddCase("seven devices together against alone", [=](State& s) { SevenDevices(s, effort); });
  AddCase("two devices of 64 x 64 against one", [=](State& s) { TwoSmallDevices(s, effort); });
  AddCase("OC0001 beside readers, times its pace alone",
          [=](State& s) { PaceWithReaders(s, effort); });
}

}  // namespace qx::bench
