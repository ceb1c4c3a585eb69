#include "grabber/funcobj/snap_matcher.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

namespace qx::snap_match {
namespace {

constexpr int kMaxStarted = 64;

// A match costs one for each snap taken for lost, each outcome taken for misnumbered, and each
// outcome that no snap explains.
class Matcher {
 public:
  // Without `weighLeft`, what had left the board before an outcome was taken binds no match.
  Matcher(const Seen& seen, bool weighLeft)
      : seen_(seen),
        outcomes_(std::min<int>(std::ssize(seen.outcomes), kMaxOutcomes)),
        started_(std::min<int>(std::ssize(seen.started), kMaxStarted)) {
    // An outcome, or the pending snap, is one of the snaps that may have been started by then.
    const auto startedBy = [&](int newest) {
      return static_cast<int>(std::ranges::upper_bound(seen.started.first(started_), newest) -
                              seen.started.begin());
    };
    for (int j = 0; j < outcomes_; ++j) limit_[j] = startedBy(seen.outcomes[j].newestStarted);
    // Those that had left the board before an outcome was taken are none of its, and the last of
    // them ended with an outcome taken before it: a lost snap leaves only when a later one ends.
    if (weighLeft) {
      for (int j = 0; j < outcomes_; ++j) left_[j] = startedBy(seen.outcomes[j].settled);
      left_[outcomes_] = startedBy(seen.settled);
    }
    // An outcome that no started snap explains is an earlier snap's, which ended after its request
    // was decided: only where one may still end, as a snap ends once. One that is not whole
    // carries its own snap's id, so it is that only when its id is not among them.
    for (int j = 0; j < outcomes_; ++j) {
      const int id = seen.outcomes[j].id;
      const bool own = std::ranges::binary_search(seen.started.first(started_), id);
      const bool droppable =
          seen.earlierMayEnd && (seen.outcomes[j].report == Report::kWhole || !own);
      // A snap ends once: only the first outcome with a stray's id may be its late end.
      const bool stray = std::ranges::find(seen.strays, id) != seen.strays.end() &&
                         std::none_of(seen.outcomes.begin(), seen.outcomes.begin() + j,
                                      [id](const Outcome& earlier) { return earlier.id == id; });
      dropped_[j + 1] = dropped_[j] + (droppable && !stray ? 1 : 0);
      undroppable_[j + 1] = undroppable_[j] + (droppable || stray ? 0 : 1);
    }
    pendingLimit_ = startedBy(seen.newestStarted);
    pendingStarted_ =
        seen.pending && std::ranges::find(seen.started.first(started_), *seen.pending) !=
                            seen.started.first(started_).end();
    for (int j = outcomes_ - 1; j >= 0; --j) {
      for (int q = 0; q < started_; ++q) rest_[j][q] = Rest(j, q);
    }
  }

  bool Matches() const {
    bool any = false;
    ForEachWay([&](const Way& way) { any |= way.cost < kNever; });
    return any;
  }

  Decision Decide() const {
    Decision decision;
    if (started_ == 0) return decision;
    int best = kNever;
    ForEachWay([&](const Way& way) { best = std::min(best, way.cost); });
    if (best >= kNever) {
      // No match: the request costs itself, and nothing is carried over.
      decision.verdict = Verdict::kAbort;
      decision.behind.fill(kNever);
      decision.behind[outcomes_] = 0;
      return decision;
    }

    std::tuple<int, int> least{kNever, kNever};  // what it reports, then which
    ForEachWay([&](const Way& way) {
      if (way.cost != best) return;
      const Decision candidate = CandidateOf(way);
      decision.mayStillEnd |= candidate.verdict == Verdict::kWait;
      const std::tuple<int, int> reports{Key(candidate), candidate.reported};
      if (reports < least) {
        least = reports;
        decision.verdict = candidate.verdict;
        decision.reported = candidate.reported;
        decision.own = candidate.own;
      } else if (reports == least && candidate.own != decision.own) {
        decision.own = -1;  // in doubt
      }
    });
    if (decision.verdict != Verdict::kTake) decision.reported = -1;
    if (decision.verdict != Verdict::kAbort) decision.mayStillEnd = false;
    if (decision.verdict != Verdict::kWait) decision.behind = Carried(best);
    return decision;
  }

 private:
  // A way of matching what concerns the request: so many outcomes behind, then those up to
  // `dropped` that no snap explains, then outcome `dropped` at a position, or none (only a pending
  // snap, or nothing more).
  struct Way {
    int cost;
    int behind;
    int dropped;
    int position;  // of outcome `dropped`, or of the pending snap; -1 for neither
  };

  template <typename Visit>
  void ForEachWay(Visit visit) const {
    for (int b = 0; b <= outcomes_; ++b) {
      if (seen_.behind[b] >= kNever) continue;
      for (int d = b; d <= outcomes_; ++d) {
        const int before = seen_.behind[b] + Dropped(b, d);
        if (before >= kNever) break;
        if (left_[d] > 0) break;  // what had left needed an outcome before
        if (d < outcomes_) {
          for (int q = 0; q < limit_[d]; ++q) {
            visit(Way{before + q + Misnumbered(d, q) + rest_[d][q], b, d, q});
          }
        } else if (seen_.pending) {
          for (int q = 0; q < pendingLimit_; ++q) {
            if (const int mismatch = PendingCost(-1, q); mismatch < kNever) {
              visit(Way{before + q + mismatch, b, d, q});
            }
          }
        } else {
          visit(Way{before + SettledAfter(-1), b, d, -1});
        }
      }
    }
  }

  Decision CandidateOf(const Way& way) const {
    Decision candidate{.verdict = Verdict::kAbort};
    const bool hasOutcome = way.dropped < outcomes_;
    if (way.position != 0) {
      // Its snap was lost, or nothing concerns it yet.
      const bool open = way.position < 0 && left_[outcomes_] == 0;
      candidate.verdict = open ? Verdict::kWait : Verdict::kAbort;
    } else if (!hasOutcome) {
      candidate.verdict = Verdict::kWait;  // the pending snap is its own
    } else if (!Misnumbered(way.dropped, 0)) {
      candidate = {.verdict = Verdict::kTake, .reported = way.dropped};
    } else if (const int named = NamedOutcome(way.dropped); named >= 0) {
      // Its own snap has ended misnumbered, and an outcome before it names this request.
      const bool lesser = Rank(named) <= Rank(way.dropped);
      candidate = {.verdict = Verdict::kTake, .reported = lesser ? named : way.dropped};
    } else {
      candidate.own = way.dropped;
    }
    return candidate;
  }

  // What each of the best ways that decide the request leaves behind for the next, at the least.
  // The others are not carried over, so that once the board is back in step one way is left.
  Behind Carried(int best) const {
    Behind carried;
    carried.fill(kNever);
    ForEachWay([&](const Way& way) {
      if (way.cost != best) return;
      const bool hasOutcome = way.dropped < outcomes_;
      if (way.position == 0 && !hasOutcome) return;  // it waits
      if (way.position < 0 && left_[outcomes_] == 0) return;
      const int before = seen_.behind[way.behind] + Dropped(way.behind, way.dropped);
      if (way.position == 0) {
        const int at = way.dropped + 1;
        carried[at] = std::min(carried[at], before + Misnumbered(way.dropped, 0));
      } else {
        carried[way.dropped] = std::min(carried[way.dropped], before + 1);  // its snap was lost
      }
    });
    const int least = *std::min_element(carried.begin(), carried.begin() + outcomes_ + 1);
    if (least >= kNever) {
      carried[outcomes_] = 0;  // every best way waits: all that is kept came before
      return carried;
    }
    for (int& cost : carried) {
      if (cost < kNever) cost -= least;
    }
    return carried;
  }

  // A snap has one fault, so an outcome that is not whole carries its own snap's id.
  int Misnumbered(int outcome, int position) const {
    if (seen_.outcomes[outcome].id == seen_.started[position]) return 0;
    return seen_.outcomes[outcome].report == Report::kWhole ? 1 : kNever;
  }
  // What the pending snap costs at `position`, after the snap at `last`. A lost snap leaves the
  // queue only when a later one ends, and the pending one has not, unless its wait failed with the
  // code of a time-out: the snap stays queued then, and is named by it. That is a fault of its
  // own, and one that has begun or not started reports so instead.
  int PendingCost(int last, int position) const {
    const int mismatch = PendingMismatch(position);
    if (!pendingStarted_ || position == last + 1 || mismatch >= kNever) return mismatch;
    return seen_.pendingQueued ? kNever : mismatch + 1;
  }
  // The pending snap has not ended, so it carries the id it was started with and stands where
  // that id does. One that is not among the started snaps is an earlier request's, still queued,
  // which holds up any of them.
  int PendingMismatch(int position) const {
    if (seen_.started[position] == *seen_.pending) return 0;
    return pendingStarted_ ? kNever : 1;
  }
  int Rank(int outcome) const { return static_cast<int>(seen_.outcomes[outcome].report); }
  // Abort reports least, then a wait, then each report from the least.
  int Key(const Decision& candidate) const {
    if (candidate.verdict == Verdict::kAbort) return 0;
    if (candidate.verdict == Verdict::kWait) return 1;
    return 2 + Rank(candidate.reported);
  }

  // The least of the outcomes before `outcome` that carry the request's id.
  int NamedOutcome(int outcome) const {
    int named = -1;
    for (int i = 0; i < outcome; ++i) {
      if (seen_.outcomes[i].id == 0 && (named < 0 || Rank(i) < Rank(named))) named = i;
    }
    return named;
  }

  // What the outcomes from `first` up to `end` cost when no started snap explains them. Each is
  // the end of a snap that may still end, and a snap ends once.
  int Dropped(int first, int end) const {
    if (!seen_.strays.empty() && end - first > std::ssize(seen_.strays)) return kNever;
    return undroppable_[end] > undroppable_[first] ? kNever : dropped_[end] - dropped_[first];
  }

  // The snaps after position `last` that have left the board without an outcome, when nothing is
  // queued: none can, as a lost snap stays queued until a later one ends.
  int SettledAfter(int last) const { return left_[outcomes_] - 1 - last > 0 ? kNever : 0; }

  // What the outcomes after `outcome` cost at least, with `outcome` at `position`.
  int Rest(int outcome, int position) const {
    int least = kNever;
    if (outcome + 1 < outcomes_) {
      if (position < left_[outcome + 1] - 1) return kNever;
      for (int q = std::max(position + 1, left_[outcome + 1]); q < limit_[outcome + 1]; ++q) {
        least =
            std::min(least, q - position - 1 + Misnumbered(outcome + 1, q) + rest_[outcome + 1][q]);
      }
    } else if (seen_.pending) {
      if (position < left_[outcomes_] - 1) return kNever;
      for (int q = std::max(position + 1, left_[outcomes_]); q < pendingLimit_; ++q) {
        if (const int mismatch = PendingCost(position, q); mismatch < kNever) {
          least = std::min(least, q - position - 1 + mismatch);
        }
      }
    } else {
      least = SettledAfter(position);
    }
    return least;
  }

  const Seen& seen_;
  int outcomes_;
  int started_;
  std::array<int, kMaxOutcomes> limit_{};  // of each outcome's positions
  // Of each outcome's positions, and then of the pending snap's, the first: those before had left.
  std::array<int, kMaxOutcomes + 1> left_{};
  // Of the first so many outcomes: how many dropping costs, and how many cannot be dropped.
  std::array<int, kMaxOutcomes + 1> dropped_{};
  std::array<int, kMaxOutcomes + 1> undroppable_{};
  int pendingLimit_ = 0;
  bool pendingStarted_ = false;  // the pending snap is one of `started`
  std::array<std::array<int, kMaxStarted>, kMaxOutcomes> rest_{};
};

}  // namespace

// Requests decided before may have been given outcomes that what had left the board rules out for
// them, as each is decided by what the board had told by then: the matches are then weighed without
// it, rather than none being left for any request after.
Decision Decide(const Seen& seen) {
  const Matcher weighed(seen, true);
  if (weighed.Matches()) return weighed.Decide();
  return Matcher(seen, false).Decide();
}

}  // namespace qx::snap_match
