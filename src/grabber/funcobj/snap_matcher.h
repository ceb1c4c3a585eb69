// Decides which of the outcomes that a board has handed back is a request's own. The board ends
// its snaps in the order they were started, but it may lose one (no outcome carries its id) or
// misnumber one (its outcome carries another id). Neither can be told from one outcome alone; the
// ids of those that follow tell. Each outcome is matched to a started snap, in order, so that as
// few snaps as possible are taken for lost or misnumbered; where several matches explain the board
// equally well, the request gets what reports least among them: a doubt may cost a frame, but
// never reports a frame as whole that is not.
//
// The requests are decided one after the other, and what the matches of the earlier ones cost is
// carried over to the later ones, so that a request's decision weighs the board's whole story.
//
// Only matches that the board's rules allow are weighed; docs/architecture.md lists them. Besides
// the outcomes and the snap queued next, what the board told before is weighed: up to which snap
// all had left it, which snaps had not ended yet when each outcome was taken (an outcome's newest
// started snap), and which snaps of decided requests may still end. The story without a fault
// needs no matching: while nothing else is kept and the next snap is not known to have left, the
// caller takes an outcome with the request's own id as it comes.
//
// A pure function of what the image generator has seen; it touches no board.
#pragma once

#include <array>
#include <limits>
#include <optional>
#include <span>

namespace qx::snap_match {

inline constexpr int kMaxOutcomes = 64;
inline constexpr int kNever = std::numeric_limits<int>::max() / 4;  // a cost no match has
inline constexpr int kNoneLeft = std::numeric_limits<int>::min();   // an id before any snap

// How much an outcome reports, from least to most.
enum class Report { kFailed, kIncomplete, kWhole };

// Ids are offsets from the id of the request being decided, which is 0.
struct Outcome {
  int id = 0;
  Report report = Report::kWhole;
  int newestStarted = 0;    // id of the last snap that may have been started when it was taken
  int settled = kNoneLeft;  // every snap up to this id had left the board before it was taken
};

// For each count of the first outcomes, what it costs at least that earlier requests' snaps had
// just those: kNever where no match leaves it so. Without earlier outcomes, {0}.
using Behind = std::array<int, kMaxOutcomes + 1>;

struct Seen {
  std::span<const Outcome> outcomes;  // in the order the board ended them
  std::span<const int> behind;        // one more than outcomes
  std::span<const int> started;       // ids of the snaps started and not decided, oldest first
  std::optional<int> pending;         // id of the oldest snap queued: not ended, so not misnumbered
  int newestStarted = 0;              // the same as an outcome's, for the pending snap
  // Its time-out told of lines, or of a snap not started yet: it is queued, not one whose wait
  // failed with the code of a time-out.
  bool pendingQueued = false;
  int settled = kNoneLeft;    // every snap up to this id has left the board
  bool earlierMayEnd = true;  // a snap of a request decided before may still end
  // Ids of the snaps of requests decided before that may still end: the first outcome with one of
  // them is that snap's own as likely as not, and explaining it so costs nothing.
  std::span<const int> strays;
};

enum class Verdict {
  kAbort,  // the request's snap was lost or misnumbered, or which outcome is its own is in doubt
  kWait,   // its snap has not ended yet
  kTake,   // `reported` is its outcome
};

struct Decision {
  Verdict verdict = Verdict::kWait;
  int reported = -1;         // the outcome whose report the request gets
  int own = -1;              // with kAbort: the outcome of its own snap, where all matches agree
  bool mayStillEnd = false;  // with kAbort: its snap may not have ended yet
  Behind behind{};           // for the next request, unless this one waits
};

// The outcomes are at most kMaxOutcomes. Without a started snap (which cannot be), the request
// waits.
Decision Decide(const Seen& seen);

}  // namespace qx::snap_match
