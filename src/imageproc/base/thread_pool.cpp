#include "imageproc/base/thread_pool.h"

#include <omp.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "qx/spin_pause.h"

namespace qx {
namespace {

using Clock = std::chrono::steady_clock;

// Long enough to bridge the gaps between the loops of one frame, short against a camera's frame
// time: a thread that has waited this long with no team making progress sleeps.
constexpr auto kSpinTime = std::chrono::microseconds{50};
// A caller whose thread kept running between its frames, as it does back to back on its way from
// one frame to the next, comes back with its next frame after about as long again: its helpers
// spin for twice that gap, at most this long. One that waited for its camera, or a
// gap longer than this, lets them sleep after the spin time as before.
constexpr auto kLongestLinger = std::chrono::milliseconds{1};
// The share of a gap that the caller's thread must have run for it to count as busy. Back to
// back it runs nine tenths of the gap and more; waiting for a camera at 1000 frames/s, a third
// or less.
constexpr double kBusyShare = 0.75;
// Teams that may run at once; a caller that finds none free runs its team alone.
constexpr int kTeamCells = 64;
constexpr int kMostThreads = 1024;

// The processors of the process's affinity mask, as OpenMP counts them; no variable of its own
// changes that count.
int CountProcessors() { return std::max(omp_get_num_procs(), 1); }

// The least of: the processors, and a positive first number of OMP_NUM_THREADS.
int CountThreads() {
  int processors = ProcessorCount();
  if (const char* text = std::getenv("OMP_NUM_THREADS")) {
    int asked = 0;
    const char* const end = text + std::strlen(text);
    if (const auto [rest, error] = std::from_chars(text, end, asked);
        error == std::errc{} && (rest == end || *rest == ',') && asked > 0) {
      processors = std::min(processors, asked);
    }
  }
  return std::min(processors, kMostThreads);
}

int OwnNiceness() { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }

// The processor time of the calling thread.
Clock::duration OwnProcessorTime() {
  timespec time{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
  return std::chrono::duration_cast<Clock::duration>(std::chrono::seconds{time.tv_sec} +
                                                     std::chrono::nanoseconds{time.tv_nsec});
}

// How a thread that starts teams spent the time since its last one ended, and so how long the
// helpers should wait for its next before they sleep.
class CallerPace {
 public:
  // At the offer of a team. A gap that the spin time bridges says nothing of the next frame.
  void Offered(Clock::time_point now) {
    const Clock::duration gap = now - lastEnd_;
    if (gap < kSpinTime) return;
    const Clock::duration ran = OwnProcessorTime() - lastRun_;
    const bool busy = gap < kLongestLinger && ran >= gap * kBusyShare;
    linger_ = busy ? std::min<Clock::duration>(2 * gap, kLongestLinger) : Clock::duration{};
  }

  // At the end of a team; returns until when the helpers should spin for the next.
  Clock::time_point Ended(Clock::time_point now) {
    lastEnd_ = now;
    lastRun_ = OwnProcessorTime();
    return now + linger_;
  }

 private:
  Clock::time_point lastEnd_{};
  Clock::duration lastRun_{};
  Clock::duration linger_{};
};

thread_local CallerPace callerPace;

// Greater than zero while this thread runs a member of a team.
thread_local int teamDepth = 0;

struct InTeam {
  InTeam() { ++teamDepth; }
  InTeam(const InTeam&) = delete;
  ~InTeam() { --teamDepth; }
};

// One team's state, on its caller's stack. A helper's last touch is its decrement of `unfinished`.
struct Team {
  Team(FunctionRef<void(int)> member, int size)
      : member(member), niceness(OwnNiceness()), unfinished(size) {}

  void Run(int index) noexcept {
    const InTeam inTeam;
    try {
      member(index);
    } catch (...) {
      if (!failed.test_and_set()) failure = std::current_exception();
    }
  }

  const FunctionRef<void(int)> member;
  const int niceness;  // the caller's; the helpers take it on, as threads that it had started would
  std::atomic<int> unfinished;
  std::atomic_flag failed;
  std::exception_ptr failure;
};

// Where a team offers its members. `claims` packs a use count with a bit for each member that is
// still to be taken, so that a helper that saw an earlier use can never take a member of a later
// one.
struct alignas(64) TeamCell {
  static constexpr int kMostMembers = 32;

  static constexpr std::uint64_t Pack(std::uint64_t use, std::uint32_t open) {
    return use << 32 | open;
  }

  // A member not yet taken, taken now, if there is one: `preferred` if it is open, which gives a
  // thread the same lines in the loops of one frame, while they are in its cache; otherwise the
  // lowest, or the highest for a preference of -1.
  std::optional<int> Take(int preferred) {
    std::uint64_t seen = claims.load(std::memory_order_acquire);
    for (;;) {
      const auto open = static_cast<std::uint32_t>(seen);
      if (open == 0) return std::nullopt;
      const int member = preferred >= 0 && preferred < kMostMembers && (open >> preferred & 1)
                             ? preferred
                         : preferred < 0 ? std::bit_width(open) - 1
                                         : std::countr_zero(open);
      if (claims.compare_exchange_weak(seen, seen & ~(std::uint64_t{1} << member),
                                       std::memory_order_acq_rel)) {
        return member;
      }
    }
  }

  std::atomic<bool> owned{false};
  std::atomic<std::uint64_t> claims{0};
  Team* team = nullptr;    // written by the owner before it offers the members
  std::uint32_t uses = 0;  // the owner's alone
};

class Pool {
 public:
  Pool() : threads_(PoolThreadCount()) {
    for (int started = 1; started < threads_; ++started) {
      try {
        workers_.emplace_back([this, started] { Serve(started); });
      } catch (const std::system_error&) {
        break;  // the callers do the members that no thread takes
      }
    }
  }

  int Threads() const { return threads_; }
  int Idle() const { return spinning_.load(std::memory_order_relaxed); }

  void Run(int size, FunctionRef<void(int)> member) {
    TeamCell* const cell = teamDepth == 0 && size > 1 ? Own() : nullptr;
    Team team(member, size);
    if (!cell) {
      for (int index = 0; index < size; ++index) team.Run(index);
    } else {
      // Members past the most that a cell offers are the caller's.
      const int offered = std::min(size, TeamCell::kMostMembers);
      const auto open = static_cast<std::uint32_t>((std::uint64_t{1} << offered) - 2);
      cell->team = &team;
      callerPace.Offered(Clock::now());
      NoteProgress();
      cell->claims.store(TeamCell::Pack(++cell->uses, open), std::memory_order_release);
      Announce(offered - 1);
      team.Run(0);
      int done = 1;
      for (int index = offered; index < size; ++index, ++done) team.Run(index);
      while (const std::optional<int> index = cell->Take(-1)) {
        team.Run(*index);
        ++done;
      }
      NoteProgress();
      if (team.unfinished.fetch_sub(done) != done) AwaitHelpers(team);
      NoteProgress();
      LingerUntil(callerPace.Ended(Clock::now()));
      cell->claims.store(TeamCell::Pack(cell->uses, 0), std::memory_order_relaxed);
      cell->owned.store(false, std::memory_order_release);
    }
    if (team.failure) std::rethrow_exception(team.failure);
  }

 private:
  TeamCell* Own() {
    for (int index = 0; index < kTeamCells; ++index) {
      TeamCell& cell = cells_[index];
      if (!cell.owned.load(std::memory_order_relaxed) &&
          !cell.owned.exchange(true, std::memory_order_acquire)) {
        for (int used = cellsInUse_.load(); used <= index;) {
          if (cellsInUse_.compare_exchange_weak(used, index + 1)) break;
        }
        return &cell;
      }
    }
    return nullptr;
  }

  // Wakes as many sleeping threads as the team has members for, less those awake already.
  void Announce(int helpers) {
    offers_.fetch_add(1);
    const int sleeping = sleeping_.load();
    if (sleeping == 0) return;
    const int wanted = std::min(sleeping, helpers - spinning_.load());
    if (wanted >= sleeping) return offers_.notify_all();
    for (int woken = 0; woken < wanted; ++woken) offers_.notify_one();
  }

  // Spins while the teams make progress, as the helpers do. The order of the atomic operations
  // here and in Finish() sees to it that the last helper either finds this thread sleeping and
  // wakes it, or is seen finished before it sleeps.
  void AwaitHelpers(Team& team) {
    while (!Stalled()) {
      for (int turn = 0; turn < 64; ++turn) {
        if (team.unfinished.load(std::memory_order_acquire) == 0) return;
        SpinPause();
      }
    }
    sleepingCallers_.fetch_add(1);
    for (;;) {
      const std::uint32_t seen = ends_.load();
      if (team.unfinished.load() == 0) break;
      ends_.wait(seen);
    }
    sleepingCallers_.fetch_sub(1);
  }

  void Finish(Team& team) {
    NoteProgress();
    if (team.unfinished.fetch_sub(1) != 1) return;
    // `team` may be gone from here on.
    ends_.fetch_add(1);
    if (sleepingCallers_.load() > 0) ends_.notify_all();
  }

  // A helper's life: take members of any team on offer; when there are none, spin a while if it has
  // just run one, as the next loop of a frame follows soon, and sleep otherwise. A thread woken for
  // a team whose members others took first goes back to sleep at once, so that the threads that
  // spin are about as many as the teams use. Its thread ends with the process.
  void Serve(int position) {
    int niceness = OwnNiceness();
    bool ranOne = false;  // and counts among the spinning threads since
    for (;;) {
      const std::uint32_t seen = offers_.load();
      if (TakeAMember(position, niceness, ranOne)) continue;
      if (std::exchange(ranOne, false)) {
        const bool offered = AwaitOffer(seen);
        spinning_.fetch_sub(1, std::memory_order_relaxed);
        if (offered) continue;
      }
      sleeping_.fetch_add(1);
      offers_.wait(seen);
      sleeping_.fetch_sub(1);
    }
  }

  // Member `position` of a team is this thread's first choice. A thread counts among the spinning
  // ones from before its member's end is told, as the next loop is offered at once and would wake
  // a sleeping thread in its place.
  bool TakeAMember(int position, int& niceness, bool& ranOne) {
    const int cells = cellsInUse_.load();
    for (int index = 0; index < cells; ++index) {
      TeamCell& cell = cells_[index];
      if (const std::optional<int> member = cell.Take(position)) {
        Team& team = *cell.team;
        if (team.niceness != niceness) {
          niceness = team.niceness;
          setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), niceness);
        }
        if (std::exchange(ranOne, false)) spinning_.fetch_sub(1, std::memory_order_relaxed);
        team.Run(*member);
        spinning_.fetch_add(1, std::memory_order_relaxed);
        ranOne = true;
        Finish(team);
        return true;
      }
    }
    return false;
  }

  // Keeps the helpers that spin from sleeping before `time`, the latest that any caller asked for.
  void LingerUntil(Clock::time_point time) {
    const Clock::rep until = time.time_since_epoch().count();
    Clock::rep seen = lingerUntil_.load(std::memory_order_relaxed);
    while (seen < until &&
           !lingerUntil_.compare_exchange_weak(seen, until, std::memory_order_relaxed)) {
    }
  }

  // A team was offered, or a member or a team has ended: the loops of a frame are still going.
  void NoteProgress() {
    progress_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
  }

  // Whether no team has made progress for the spin time.
  bool Stalled() const {
    const Clock::rep now = Clock::now().time_since_epoch().count();
    return Clock::duration{now - progress_.load(std::memory_order_relaxed)} >= kSpinTime;
  }

  // Whether a team was offered after `seen` before the spin time passed without progress of any
  // team, or, yielding the processor between looks, before the time that a busy caller asked for.
  // The members of a loop end at different times, and the next loop of a frame comes when the last
  // has ended, while a member that has been preempted lets the others sleep.
  bool AwaitOffer(std::uint32_t seen) {
    bool offered = false;
    while (!offered) {
      for (int turn = 0; turn < 64 && !offered; ++turn) {
        offered = offers_.load(std::memory_order_relaxed) != seen;
        SpinPause();
      }
      if (!Stalled()) continue;
      // Past the spin time only for a busy caller, whose thread may be waiting for this processor
      // on a machine that has none free.
      if (Clock::now().time_since_epoch().count() < lingerUntil_.load(std::memory_order_relaxed)) {
        std::this_thread::yield();
        continue;
      }
      break;
    }
    return offered;
  }

  const int threads_;
  std::array<TeamCell, kTeamCells> cells_;
  std::atomic<int> cellsInUse_{0};
  alignas(64) std::atomic<std::uint32_t> offers_{0};  // counts the teams offered
  std::atomic<int> sleeping_{0};
  std::atomic<int> spinning_{0};
  alignas(64) std::atomic<std::uint32_t> ends_{0};  // counts the teams whose helpers finished
  std::atomic<int> sleepingCallers_{0};
  alignas(64) std::atomic<Clock::rep> progress_{0};  // when NoteProgress() was last called
  std::atomic<Clock::rep> lingerUntil_{0};
  std::vector<std::jthread> workers_;
};

// Started with the first team. Never destroyed: a device's thread may still run a loop while the
// process exits.
Pool& ThePool() {
  static Pool& pool = *std::make_unique<Pool>().release();
  return pool;
}

}  // namespace

int ProcessorCount() {
  static const int count = CountProcessors();
  return count;
}

int PoolThreadCount() {
  static const int count = CountThreads();
  return count;
}

int IdlePoolThreads() { return ThePool().Idle(); }

bool InsidePoolTeam() { return teamDepth > 0; }

void RunTeam(int size, FunctionRef<void(int)> member) { ThePool().Run(size, member); }

}  // namespace qx
