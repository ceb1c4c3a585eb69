// Decides which of the outcomes that a board has handed back is a request's own. The board ends
// its snaps in the order they were started, but it may lose one (no outcome carries its id) or
// misnumber one (its outcome carries another id). Neither can be told from one outcome alone; the
// ids of those that follow tell. Each outcome is matched to a started snap, in order, so that as
// few snaps as possible are taken for lost or misnumbered; where several matches explain the board
// equally well, the request gets what reports least among them: a doubt may cost a frame, but
// never reports a frame as whole that is not.
//
// A pure function of what the image generator has seen; it touches no board.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace qx::snap_match {

// How much an outcome reports, from least to most.
enum class Report { kFailed, kIncomplete, kWhole };

// Ids are offsets from the id of the request being decided, which is 0.
struct Outcome {
  int id = 0;
  Report report = Report::kWhole;
  bool attributed = false;  // an earlier request's decision may have taken it for its own snap's
  bool earlier = false;     // that decision surely did; such outcomes come first
};

struct Seen {
  std::span<const Outcome> outcomes;  // in the order the board ended them
  std::span<const int> started;       // ids of the snaps started and not decided, oldest first
  std::optional<int> pending;         // id of the oldest snap queued, which has not ended
  int settled = 0;                    // so many of `started` have ended or were lost
};

enum class Verdict {
  kAbort,  // the request's snap was lost or misnumbered, or which outcome is its own is in doubt
  kWait,   // its snap has not ended yet
  kTake,   // `reported` is its outcome
};

struct Decision {
  Verdict verdict = Verdict::kWait;
  int reported = -1;  // the outcome whose report the request gets
  // With kTake, the outcomes before this one have been used or were earlier requests'. A
  // misnumbered own snap's outcome stays: the next request may be named by it.
  int kept = 0;
  int own = -1;              // the outcome of the request's own snap, where all matches agree
  bool mayStillEnd = false;  // with kAbort: its snap may not have ended yet
  std::uint64_t mayOwn = 0;  // a bit per outcome that may have been this request's snap's
  std::uint64_t owned = 0;   // and of those that surely were, or an earlier request's
};

// The outcomes are at most 64. Without a started snap (which cannot be), the request waits.
Decision Decide(const Seen& seen);

}  // namespace qx::snap_match
