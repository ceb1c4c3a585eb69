// What the simulated board reports to the driver's waits for a sequence of faults, written from the
// board's rules (docs/architecture.md, "the board's rules"), and the search for the sequences that
// fit all that a board has reported.
//
// A run is replayed from the board's record: the snaps queued, each wait with what it returned, and
// each abort. A snap's fault is taken as it starts; the model starts a snap only once a wait or an
// abort depends on it, which tells the same, as a snap that has started and not been waited for
// shows in nothing. Where the board's timing leaves a choice (whether a paced snap has started
// yet), and in a search, where each snap's fault is free, every choice is tried in turn.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "board/call_text.h"
#include "host/frame.h"
#include "qx/board_sdk.h"

namespace qx::test::story {

struct Fault {
  enum Kind { kPlain, kShift, kLost, kCut, kStall, kLate, kFailedWait, kErrorWord };
  Kind kind = kPlain;
  // The difference, the lines, the wait's code or the result word; in a search, nothing until a
  // report tells it.
  std::optional<int> value = 0;

  std::string Text() const;
};
inline constexpr Fault::Kind kKinds[] = {Fault::kPlain,      Fault::kShift,    Fault::kLost,
                                         Fault::kCut,        Fault::kStall,    Fault::kLate,
                                         Fault::kFailedWait, Fault::kErrorWord};

// What a wait returned.
struct Report {
  int code = 0;
  std::uint32_t id = 0;
  std::uint16_t result = 0;
  std::uint32_t lines = 0;
  bool started = false;  // its snap has a time stamp
  bool operator==(const Report&) const = default;
  std::string Text() const;
};

// One call that the model replays.
struct Step {
  enum Kind { kPush, kWait, kAbortOldest, kAbortAll };
  Kind kind = kPush;
  std::uint32_t id = 0;     // of the snap pushed
  Report report;            // of a wait
  std::uint64_t stamp = 0;  // of the snap a wait tells of
  std::size_t record = 0;   // its place in the board's record
  std::size_t named = 0;    // a push's: the place in the record where the snap's id was set
};

// The steps in the order they took effect on the board, from a record that begins before the first
// snap is queued. False where the record cannot be read so.
bool StepsOf(const std::vector<board::RecordedCall>& record, std::vector<Step>& steps);

// How many of the steps had taken effect before the call at `record` in the board's record was
// made.
std::size_t StepsBefore(const std::vector<Step>& steps, std::size_t record);

// What a request gets: its result, and for an incomplete frame the lines it holds.
struct Answer {
  host::RequestResult result = host::kResultOk;
  int lines = 0;
  bool operator==(const Answer&) const = default;
  std::string Text() const;
};

// Whether `answer` is right for a request whose snap has `fault`, in frames of `height` lines:
// a whole frame is OK, a misnumbered one is OK or aborted, a lost one aborted or timed out, a cut
// one and a stall that has begun incomplete with their lines, one that has not begun and a late one
// timed out, a failed wait and an error word as their code tells. A value not yet told may be any.
bool IsRight(const Fault& fault, const Answer& answer, int height);

struct Options {
  int height = 0;
  bool paced = false;  // snaps start on a trigger's beats, not as soon as they may
  bool slow = false;   // a frame takes any time to end, as a camera's does
  // In a search: a snap queued while a wait was under way may have come before it. Snaps are
  // queued by another thread than the one that waits, which learns of a snap no sooner than its
  // id is set on the board and weighs what a wait returned before its next call; for all it can
  // tell, a snap whose id was set before that call came before the wait took effect.
  bool untold = false;
};

// The model's account of one snap, by its place among those pushed.
struct SnapAccount {
  std::optional<Fault> fault;  // once it has started
  int picture = -1;            // the picture it wrote, the n-th one shown being n
  int lines = 0;               // that it wrote
};

// A replay of the true sequence: the faults are taken by the snaps in the order they start, after
// `plain` snaps without one. Fails, with the first step that the board reported otherwise, where no
// choice of timing fits.
struct Replay {
  bool fits = false;
  std::size_t differs = 0;         // the first step that no choice fits, where none fits
  std::vector<SnapAccount> snaps;  // by place
  std::vector<std::optional<std::uint32_t>> oldest;  // after each step: the id of the oldest queued
  int pictures = 0;                                  // shown by the end
};
Replay ReplayTruth(const std::vector<Step>& steps, const std::vector<Fault>& faults, int plain,
                   const Options& options);

// Whether a sequence, on a board whose frames take any time, with at most `faults` faults among
// the snaps after the first `plain` fits the first `count` steps, and where `oldest` is given a
// look at the oldest queued snap after them, and gives the snap at `place` a fault for which
// `right` holds. With `untold`, a snap queued after them that comes before one of them makes the
// look tell nothing. Gives up after `patience` replays: nothing then.
std::optional<bool> AnyStoryFits(const std::vector<Step>& steps, std::size_t count,
                                 const std::optional<std::uint32_t>* oldest, int plain, int faults,
                                 int place, const std::function<bool(const Fault&)>& right,
                                 const Options& options, long patience = 200000);

}  // namespace qx::test::story
