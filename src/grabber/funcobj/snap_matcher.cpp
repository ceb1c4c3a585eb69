#include "grabber/funcobj/snap_matcher.h"

#include <algorithm>
#include <array>
#include <limits>
#include <tuple>

namespace qx::snap_match {
namespace {

constexpr int kMaxOutcomes = 64;
constexpr int kMaxStarted = 64;
constexpr int kImpossible = std::numeric_limits<int>::max() / 4;

// A match costs one for each snap taken for lost and each outcome taken for misnumbered, and one
// for each outcome left to an earlier request that it was not left to by that request's decision.
class Matcher {
 public:
  explicit Matcher(const Seen& seen)
      : seen_(seen),
        outcomes_(std::min<int>(std::ssize(seen.outcomes), kMaxOutcomes)),
        started_(std::min<int>(std::ssize(seen.started), kMaxStarted)) {
    for (int j = outcomes_ - 1; j >= 0; --j) {
      for (int q = 0; q < started_; ++q) rest_[j][q] = Rest(j, q);
    }
  }

  Decision Decide() const {
    if (started_ == 0) return {};
    int best = kImpossible;
    ForEachWay([&](const Way& way) { best = std::min(best, way.cost); });
    if (best >= kImpossible) {
      return {.verdict = Verdict::kAbort, .mayOwn = Bits(outcomes_), .owned = Bits(outcomes_)};
    }

    Decision decision{.verdict = Verdict::kTake, .owned = Bits(outcomes_)};
    std::tuple<int, int> least{kImpossible, kImpossible};  // what it reports, then which
    ForEachWay([&](const Way& way) {
      if (way.cost != best) return;
      const bool atRequest = way.position == 0;
      const bool hasOutcome = way.dropped < outcomes_;
      const std::uint64_t concerned = Bits(way.dropped + (hasOutcome && atRequest ? 1 : 0));
      decision.mayOwn |= concerned;
      decision.owned &= concerned;
      Decision candidate{.verdict = Verdict::kAbort};
      if (!atRequest) {
        // Its snap was lost, or nothing concerns it yet.
        const bool open = way.position < 0 && seen_.settled == 0;
        candidate.verdict = open ? Verdict::kWait : Verdict::kAbort;
      } else if (!hasOutcome) {
        candidate.verdict = Verdict::kWait;  // the pending snap is its own
      } else if (!Misnumbered(way.dropped, 0)) {
        candidate = {.verdict = Verdict::kTake,
                     .reported = way.dropped,
                     .kept = way.dropped + 1,
                     .own = way.dropped};
      } else if (const int named = NamedOutcome(way.dropped); named >= 0) {
        // Its own snap has ended misnumbered, and an outcome left by an earlier request names it.
        const bool lesser = Rank(named) <= Rank(way.dropped);
        candidate = {.verdict = Verdict::kTake,
                     .reported = lesser ? named : way.dropped,
                     .kept = way.dropped,
                     .own = way.dropped};
      } else {
        candidate.own = way.dropped;
      }
      decision.mayStillEnd |= candidate.verdict == Verdict::kWait;
      const std::tuple<int, int> reports{Key(candidate), candidate.reported};
      if (reports < least) {
        least = reports;
        decision.verdict = candidate.verdict;
        decision.reported = candidate.reported;
        decision.kept = candidate.kept;
        decision.own = candidate.own;
      } else if (reports == least) {
        decision.kept = std::min(decision.kept, candidate.kept);
        if (candidate.own != decision.own) decision.own = -1;  // in doubt
      }
    });
    if (decision.verdict != Verdict::kTake) {
      decision.reported = -1;
      decision.kept = 0;
    }
    if (decision.verdict != Verdict::kAbort) decision.mayStillEnd = false;
    return decision;
  }

 private:
  // A way of matching what concerns the request: so many outcomes left to earlier requests, then
  // the next one at a position, or none (only a pending snap, or nothing more).
  struct Way {
    int cost;
    int dropped;
    int position;  // of outcome `dropped`, or of the pending snap; -1 for neither
  };

  template <typename Visit>
  void ForEachWay(Visit visit) const {
    int dropping = 0;
    for (int d = Earlier(); d <= outcomes_; ++d) {
      if (d < outcomes_) {
        for (int q = 0; q < started_; ++q) {
          visit(Way{dropping + q + Misnumbered(d, q) + rest_[d][q], d, q});
        }
        dropping += seen_.outcomes[d].attributed ? 0 : 1;
      } else if (seen_.pending) {
        for (int q = 0; q < started_; ++q) {
          visit(Way{dropping + q + (seen_.started[q] != *seen_.pending), d, q});
        }
      } else {
        visit(Way{dropping + SettledAfter(-1), d, -1});
      }
    }
  }

  // The outcomes that an earlier request's decision surely took for an earlier snap's.
  int Earlier() const {
    int count = 0;
    while (count < outcomes_ && seen_.outcomes[count].earlier) ++count;
    return count;
  }

  int Misnumbered(int outcome, int position) const {
    return seen_.outcomes[outcome].id != seen_.started[position] ? 1 : 0;
  }
  int Rank(int outcome) const { return static_cast<int>(seen_.outcomes[outcome].report); }
  // Abort reports least, then a wait, then each report from the least.
  int Key(const Decision& candidate) const {
    if (candidate.verdict == Verdict::kAbort) return 0;
    if (candidate.verdict == Verdict::kWait) return 1;
    return 2 + Rank(candidate.reported);
  }
  static std::uint64_t Bits(int count) {
    return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
  }

  // The least of the outcomes before `outcome` that carry the request's id.
  int NamedOutcome(int outcome) const {
    int named = -1;
    for (int i = 0; i < outcome; ++i) {
      if (seen_.outcomes[i].id == 0 && (named < 0 || Rank(i) < Rank(named))) named = i;
    }
    return named;
  }

  // The snaps after position `last` that are known to have ended without an outcome.
  int SettledAfter(int last) const { return std::max(0, seen_.settled - 1 - last); }

  // What the outcomes after `outcome` cost at least, with `outcome` at `position`.
  int Rest(int outcome, int position) const {
    int least = kImpossible;
    if (outcome + 1 < outcomes_) {
      for (int q = position + 1; q < started_; ++q) {
        least =
            std::min(least, q - position - 1 + Misnumbered(outcome + 1, q) + rest_[outcome + 1][q]);
      }
    } else if (seen_.pending) {
      for (int q = position + 1; q < started_; ++q) {
        least = std::min(least, q - position - 1 + (seen_.started[q] != *seen_.pending));
      }
    } else {
      least = SettledAfter(position);
    }
    return least;
  }

  const Seen& seen_;
  int outcomes_;
  int started_;
  std::array<std::array<int, kMaxStarted>, kMaxOutcomes> rest_{};
};

}  // namespace

Decision Decide(const Seen& seen) { return Matcher(seen).Decide(); }

}  // namespace qx::snap_match
