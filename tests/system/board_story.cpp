/*
 * Decides whether a record of board calls can be explained by a queue of snaps, some of them with
 * faults. StepsOf turns the record into pushes, waits and aborts, and a Model plays these one by
 * one, refusing a step whose report does not match its queue. ReplayTruth plays them with known
 * faults; AnyStoryFits searches for faults that fit both the record and a given answer. Where the
 * board may have gone either way, the model asks Choices, and the callers replay from the start
 * with a new Model until a way fits or Next says that none is left.
 */
#include "system/board_story.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <ranges>
#include <string_view>
#include <utility>

namespace qx::test::story {
namespace {

// Keeps the low 16 bits, as the result word of a report does: -2135 becomes 63401.
constexpr std::uint16_t Word(int code) { return static_cast<std::uint16_t>(code); }

// The choices of one replay. The next replay takes the same ones up to the last that has another
// option left, and that one.
class Choices {
 public:
  // Past the choices carried over from the last replay, the first option is taken. A replay must
  // ask the same questions after the same answers, or the stored choices would be applied to the
  // wrong ones. With two options and then three, the replays take 0 0, 0 1, 0 2, 1 0 and so on.
  int Choose(int options) {
    if (at_ == made_.size()) {
      made_.push_back(0);
      options_.push_back(options);
    }
    return made_[at_++];
  }
  // False when every way has been tried.
  bool Next() {
    made_.resize(at_);
    options_.resize(at_);
    // A choice at its last option is dropped, so that the one before it moves on: with two and
    // three options, 0 2 becomes 1, and the second choice starts again from 0.
    while (!made_.empty() && made_.back() + 1 >= options_.back()) {
      made_.pop_back();
      options_.pop_back();
    }
    at_ = 0;
    if (made_.empty()) return false;
    ++made_.back();
    return true;
  }

 private:
  std::vector<int> made_;
  std::vector<int> options_;
  std::size_t at_ = 0;
};

struct QueuedSnap {
  std::uint32_t id = 0;
  // The index in the model's accounts_, which stays valid after the snap has left the queue.
  int place = 0;
  bool started = false;
  Fault fault;                   // once it has started
  std::optional<int> lines = 0;  // written; in a search, nothing until a report tells
};

// What the search asks of a story.
struct Search {
  // Snaps at places below this have no fault.
  int plain = 0;
  // The most faults that one story may contain.
  int faults = 0;
  int place = 0;
  // Tells whether a fault agrees with the answer for the snap at `place`. Not owned; it must
  // outlive the search.
  const std::function<bool(const Fault&)>* right = nullptr;
};

class Model {
 public:
  // With a search, faults are chosen and `truth` is not read, so it may be null; without one it
  // must point to the faults. The options and choices are held by reference and must outlive the
  // model.
  Model(const Options& options, Choices& choices, const std::vector<Fault>* truth, int plain,
        std::optional<Search> search)
      : options_(options), choices_(choices), truth_(truth), plain_(plain), search_(search) {}

  // False where the board could not have done what it did.
  bool Play(const Step& step) {
    switch (step.kind) {
      case Step::kPush:
        queue_.push_back({.id = step.id, .place = pushed_++});
        accounts_.emplace_back();
        return Done(false);
      case Step::kWait:
        return Wait(step.report) && Done(false);
      case Step::kAbortOldest:
        return AbortOldest() && Done(true);
      case Step::kAbortAll:
        queue_.clear();
        return Done(true);
    }
    return false;
  }

  std::optional<std::uint32_t> Oldest() const {
    if (queue_.empty()) return std::nullopt;
    return queue_.front().id;
  }
  const std::vector<SnapAccount>& Accounts() const { return accounts_; }
  int Pictures() const { return pictures_; }
  // The fault of the snap at `place`, once it has started.
  const std::optional<Fault>& FaultOf(int place) const {
    // Static because a reference is returned, also for a place that has not been pushed yet.
    static const std::optional<Fault> kNone;
    return place < std::ssize(accounts_) ? accounts_[place].fault : kNone;
  }
  int FaultsLeft() const { return search_ ? search_->faults - faults_ : 0; }

 private:
  bool Done(bool abort) {
    // Holds for just one step: a push or wait between two aborts clears it, and AbortOldest then
    // takes the oldest snap as started.
    afterAbort_ = abort;
    return true;
  }

  bool Start(QueuedSnap& snap) {
    snap.started = true;
    if (!search_) {
      // Known faults go by the order of starting and not by place, so a snap aborted before it
      // started uses none up. With two plain snaps, the third to start gets the first fault.
      const int index = started_++ - plain_;
      if (index >= 0 && index < std::ssize(*truth_)) snap.fault = (*truth_)[index];
    } else if (snap.place >= search_->plain) {
      // Once the faults are used up, the first of kKinds is the one option, so it must be kPlain
      // for the limit to hold.
      const int options = faults_ < search_->faults ? std::ssize(kKinds) : 1;
      snap.fault = {kKinds[choices_.Choose(options)], std::nullopt};
      // These kinds have no number to be learned from a report; the 0 marks the fault as fully
      // known.
      if (snap.fault.kind == Fault::kPlain || snap.fault.kind == Fault::kLost ||
          snap.fault.kind == Fault::kLate) {
        snap.fault.value = 0;
      }
      faults_ += snap.fault.kind != Fault::kPlain;
      // Asking now, while the fault's number may still be unknown, ends a hopeless story before
      // the rest is played. AnyStoryFits asks again once the number is known.
      if (snap.place == search_->place && !(*search_->right)(snap.fault)) return false;
    }
    switch (snap.fault.kind) {
      case Fault::kPlain:
      case Fault::kShift:
        snap.lines = options_.height;
        break;
      case Fault::kCut:
      case Fault::kStall:
        // A number beyond the frame is cut to it: 700 lines at a height of 576 count as 576.
        snap.lines = snap.fault.value
                         ? std::optional(std::clamp(*snap.fault.value, 0, options_.height))
                         : std::nullopt;
        break;
      default:
        snap.lines = 0;
        break;
    }
    accounts_[snap.place].fault = snap.fault;
    return true;
  }

  // Walks from the oldest snap past the lost ones to the first that ends or blocks. With 7 and 8
  // lost and 9 plain, one wait starts all three, drops 7 and 8, and must report 9. If every queued
  // snap is lost, the wait can only time out, naming the oldest.
  bool Wait(const Report& report) {
    if (queue_.empty()) return report.code == kSdkWaitAborted;  // it tells nothing more
    std::size_t ended = 0;
    for (;; ++ended) {
      if (ended == queue_.size()) return TimeOut(report);
      QueuedSnap& snap = queue_[ended];
      if (!snap.started) {
        // A snap starts as soon as it may, or on a trigger's beat, which may not have come.
        if (options_.paced && choices_.Choose(2) == 0) return TimeOut(report);
        // A refusal here comes from the search, whose predicate has ruled out the fault just
        // chosen.
        if (!Start(snap)) return false;
      }
      const Fault::Kind kind = snap.fault.kind;
      // A blocked snap also holds up those queued after it, which do not start.
      if (kind == Fault::kStall || kind == Fault::kLate) return TimeOut(report);
      // The last argument below tells whether the front of the queue is the frame under way. If
      // lost snaps stand before it, the report names the first of these, whose count of 0 lines is
      // exact.
      if (kind != Fault::kLost) {
        // A frame takes its time: it may not have ended yet.
        if (options_.slow && choices_.Choose(2) == 0) return TimeOut(report, ended == 0);
        break;
      }
    }
    // Lost snaps leave silently once a later one ends.
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(ended));
    return Complete(report);
  }

  // The oldest queued snap is named, with the lines it has got, which its buffer holds. One that
  // is `coming` has got no more than it will end with.
  bool TimeOut(const Report& report, bool coming = false) {
    // The queue must not be empty; Wait and Complete have made sure of that.
    QueuedSnap& snap = queue_.front();
    if (coming) {
      // Starting from a copy leaves the line count free, as it is checked only against its upper
      // bound. Nothing is stored or learned here, since the frame's end will tell its final count.
      Report expected = report;
      expected.code = kSdkTimeout;
      expected.id = snap.id;
      expected.result = Word(kSdkTimeout);
      expected.started = true;
      return report == expected &&
             report.lines <= static_cast<std::uint32_t>(snap.lines.value_or(options_.height));
    }
    // The first timeout of a stalled snap tells where it stalled. The number is kept, so a later
    // report on the same snap with another count no longer fits.
    if (!snap.lines) {
      if (std::cmp_greater(report.lines, options_.height)) return false;
      snap.fault.value = snap.lines = static_cast<int>(report.lines);
      accounts_[snap.place].fault = snap.fault;
    }
    const Report expected{.code = kSdkTimeout,
                          .id = snap.id,
                          .result = Word(kSdkTimeout),
                          .lines = static_cast<std::uint32_t>(*snap.lines),
                          .started = snap.started};
    if (report != expected) return false;
    // Lines of a stalled frame are in its buffer, so it counts as a picture although it has not
    // ended.
    Store(snap, *snap.lines);
    return true;
  }

  bool Complete(const Report& report) {
    QueuedSnap& snap = queue_.front();
    Fault& fault = snap.fault;
    if (fault.kind == Fault::kFailedWait) {
      if (!fault.value) {
        // A wait that succeeded cannot have failed; any other code is taken as the fault's number.
        if (report.code == kSdkOk) return false;
        fault.value = report.code;
        accounts_[snap.place].fault = fault;
      }
      // Such a report looks like that of any timeout with 0 lines, so it is checked there, and the
      // next wait meets the same fault again.
      if (*fault.value == kSdkTimeout) return TimeOut(report);  // it stays queued
      const Report expected{.code = *fault.value,
                            .id = snap.id,
                            .result = Word(*fault.value),
                            .lines = 0,
                            .started = true};
      // The snap is gone without a picture, as nothing is stored for it.
      queue_.pop_front();
      return report == expected;
    }
    if (!fault.value) {
      // What the report tells of it: the difference, the lines, the result word.
      if (fault.kind == Fault::kShift) {
        // Unsigned subtraction wraps, so the cast gives a signed distance: id 8 reported for snap
        // 5 is 3, and id 3 is -2. A distance of 0 would be no shift.
        fault.value = static_cast<std::int32_t>(report.id - snap.id);
        if (fault.value == 0) return false;
      } else if (fault.kind == Fault::kCut) {
        if (std::cmp_greater(report.lines, options_.height)) return false;
        fault.value = snap.lines = static_cast<int>(report.lines);
      } else {
        fault.value = report.result;
      }
      // The number read from the report fits by itself; the comparison below still checks the
      // other fields.
      accounts_[snap.place].fault = fault;
    }
    std::uint16_t word = Word(kSdkOk);
    // A cut frame is reported as incomplete whatever its count, even if that equals the full
    // height.
    if (fault.kind == Fault::kCut) word = Word(kSdkImageIncomplete);
    if (fault.kind == Fault::kErrorWord) word = Word(*fault.value);
    const Report expected{
        .code = kSdkOk,
        .id = snap.id + static_cast<std::uint32_t>(fault.kind == Fault::kShift ? *fault.value : 0),
        .result = word,
        .lines = static_cast<std::uint32_t>(snap.lines.value_or(0)),
        .started = true};
    // A copy, because pop_front destroys the snap that `snap` and `fault` refer to.
    const QueuedSnap ended = snap;
    queue_.pop_front();
    if (report != expected) return false;
    Store(ended, *ended.lines);
    return true;
  }

  bool AbortOldest() {
    if (queue_.empty()) return true;
    QueuedSnap& snap = queue_.front();
    if (!snap.started) {
      // Right after an abort that took a stalled snap away, the next has not started: it starts
      // with the next call. On a trigger's beat, it may have started meanwhile.
      const bool started = options_.paced ? choices_.Choose(2) == 1 : !afterAbort_;
      // Starting matters even for a snap that is removed at once: it uses up a known fault, or
      // chooses one in a search.
      if (started && !Start(snap)) return false;
    }
    if (snap.started && snap.fault.kind == Fault::kLate) {
      // It ends as the abort comes, too late to be stopped; the next wait gets it.
      snap.fault = {};
      snap.lines = options_.height;
      Store(snap, options_.height);
    } else {
      queue_.pop_front();
    }
    return true;
  }

  // A frame that is written shows the next picture; the same frame again shows the same one.
  void Store(const QueuedSnap& snap, int lines) {
    // A frame without lines leaves no picture, so the numbering does not move.
    if (lines <= 0) return;
    if (lastStored_ != snap.place) {
      lastStored_ = snap.place;
      ++pictures_;
    }
    SnapAccount& account = accounts_[snap.place];
    // Pictures are numbered from 0 in the order of their first written lines.
    account.picture = pictures_ - 1;
    account.lines = std::max(account.lines, lines);
  }

  const Options& options_;
  Choices& choices_;
  const std::vector<Fault>* truth_;
  int plain_;
  std::optional<Search> search_;

  std::deque<QueuedSnap> queue_;
  // By place. Entries are added with each push and not removed, unlike those of the queue.
  std::vector<SnapAccount> accounts_;
  int pushed_ = 0;
  int started_ = 0;
  int faults_ = 0;
  int pictures_ = 0;
  // No place is -1, so the first stored frame counts as new.
  int lastStored_ = -1;
  bool afterAbort_ = false;
};

// Reads the first number at or after `at`, and moves `at` past it. Text without a digit, or with a
// lone minus, gives nothing.
std::optional<int> NumberIn(std::string_view text, std::size_t& at) {
  while (at < text.size() && !(text[at] == '-' || (text[at] >= '0' && text[at] <= '9'))) ++at;
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  if (error != std::errc{}) return std::nullopt;
  at = static_cast<std::size_t>(end - text.data());
  // An id above the range of int wraps to a negative number, and StepsOf casts it back unchanged:
  // 4294967295 becomes -1 and then 4294967295 again.
  return static_cast<int>(value);
}

host::RequestResult ResultOfCode(int code) {
  switch (code) {
    case kSdkTimeout:
      return host::kResultTimeout;
    case kSdkWaitAborted:
    case kSdkSnapAborted:
      return host::kResultAborted;
    case kSdkImageIncomplete:
      return host::kResultIncomplete;
    default:
      return host::kResultError;
  }
}

}  // namespace

std::string Fault::Text() const {
  const std::string number = value ? std::to_string(*value) : "?";
  switch (kind) {
    case kPlain:
      return "plain";
    case kShift:
      if (!value) return "shifted ?";
      return *value > 0 ? "ahead " + std::to_string(*value) : "behind " + std::to_string(-*value);
    case kLost:
      return "lost";
    case kCut:
      return "cut " + number;
    case kStall:
      return "stall " + number;
    case kLate:
      return "late";
    case kFailedWait:
      return "failed wait " + number;
    case kErrorWord:
      return "error word " + number;
  }
  return {};
}

std::string Report::Text() const {
  return std::to_string(code) + " id " + std::to_string(id) + " result " + std::to_string(result) +
         " lines " + std::to_string(lines) + (started ? "" : " not started");
}

std::string Answer::Text() const {
  // Indexed by the numeric result, so the order must match the host's values from 0 to 4.
  static constexpr const char* kNames[] = {"OK", "Timeout", "Error", "Aborted", "Incomplete"};
  const std::string name = result >= 0 && result <= 4 ? kNames[result] : std::to_string(result);
  return result == host::kResultIncomplete ? name + " with " + std::to_string(lines) + " lines"
                                           : name;
}

// Rebuilds the order in which the board took the calls. The place of a push in the record does not
// settle this, so each wait or abort is placed by the number of snaps the board had been given by
// then. Use `steps` only if this returns true, since a late refusal leaves it partly filled.
bool StepsOf(const std::vector<board::RecordedCall>& record, std::vector<Step>& steps) {
  // The worker's pushes in their order, and each wait's and abort's count of the pushes before it.
  struct Push {
    std::uint32_t id;
    std::size_t record;
    std::size_t named;
  };
  std::vector<Push> pushes;
  struct Call {
    Step step;
    std::uint64_t given;
  };
  std::vector<Call> calls;
  std::optional<std::uint32_t> id;
  std::size_t named = 0;
  std::optional<std::uint64_t> base;
  for (std::size_t r = 0; r < record.size(); ++r) {
    const board::RecordedCall& call = record[r];
    std::size_t at = call.text.find('(');
    if (at == std::string::npos) return false;
    const std::string_view name = std::string_view(call.text).substr(0, at);
    if (name == "SetSnapId") {
      const std::optional<int> value = NumberIn(call.text, at);
      if (!value) return false;
      id = static_cast<std::uint32_t>(*value);
      // Where the snap's id was set, the earliest sign of the push in the record. AnyStoryFits
      // uses it as the bound for moving a push forward.
      named = r;
    } else if (name == "Snap") {
      if (!id) return false;
      pushes.push_back({*id, r, named});
    } else if (name == "WaitForSnap" || name == "AbortSnap") {
      // Without the recorded effect, the call cannot be placed among the pushes.
      if (!call.effect) return false;
      Step step{.record = r};
      if (name == "WaitForSnap") {
        if (!call.effect->result) return false;
        const SdkSnapInfo& info = call.effect->info;
        step.kind = Step::kWait;
        step.report = {.code = *call.effect->result,
                       .id = info.snapId,
                       .result = info.result,
                       .lines = info.lineCount,
                       .started = info.timeStampUs != 0};
        step.stamp = info.timeStampUs;
        if (step.report.code == kSdkWaitAborted && info.result != Word(kSdkWaitAborted)) {
          step.report = {.code = kSdkWaitAborted};  // nothing was outstanding: it tells no more
        }
      } else {
        const std::optional<int> mode = NumberIn(call.text, at);
        if (!mode) return false;
        step.kind =
            *mode == static_cast<int>(SdkAbortMode::kAll) ? Step::kAbortAll : Step::kAbortOldest;
      }
      // The first call comes after the first push alone.
      if (!base) base = call.effect->snapsGiven - pushes.size();
      // The board's counter may not start at 0. If it stands at 12 at the first call, after one
      // push, the base is 11, and a later call at 14 comes after three pushes.
      calls.push_back({step, call.effect->snapsGiven - *base});
    }
  }
  steps.clear();
  std::size_t pushed = 0;
  for (const Call& call : calls) {
    // The count can neither fall from one call to the next nor exceed the pushes in the record.
    if (call.given < pushed || call.given > pushes.size()) return false;
    for (; pushed < call.given; ++pushed) {
      steps.push_back({.kind = Step::kPush,
                       .id = pushes[pushed].id,
                       .record = pushes[pushed].record,
                       .named = pushes[pushed].named});
    }
    steps.push_back(call.step);
  }
  // Pushes that no wait or abort has counted come last.
  for (; pushed < pushes.size(); ++pushed) {
    steps.push_back({.kind = Step::kPush,
                     .id = pushes[pushed].id,
                     .record = pushes[pushed].record,
                     .named = pushes[pushed].named});
  }
  return true;
}

// Pushes are passed over, because they are ordered by count and their record index need not rise
// along the steps. If no later call exists, all steps are before.
std::size_t StepsBefore(const std::vector<Step>& steps, std::size_t record) {
  const auto later = std::ranges::find_if(
      steps, [&](const Step& step) { return step.kind != Step::kPush && step.record >= record; });
  return static_cast<std::size_t>(later - steps.begin());
}

// A fault whose number is unknown is right if some number would explain the answer. The search
// relies on that to keep a story alive until a report tells the number.
bool IsRight(const Fault& fault, const Answer& answer, int height) {
  const host::RequestResult result = answer.result;
  switch (fault.kind) {
    case Fault::kPlain:
      return result == host::kResultOk;
    case Fault::kShift:
      return result == host::kResultOk || result == host::kResultAborted;
    case Fault::kLost:
      return result == host::kResultAborted || result == host::kResultTimeout;
    case Fault::kCut:
      return result == host::kResultIncomplete &&
             (!fault.value || answer.lines == std::clamp(*fault.value, 0, height));
    case Fault::kStall:
      if (!fault.value) return result == host::kResultTimeout || result == host::kResultIncomplete;
      // A stall before the first line is a timeout, while one after 100 lines is incomplete with
      // 100. A cut at 0 is still incomplete.
      if (*fault.value <= 0) return result == host::kResultTimeout;
      return result == host::kResultIncomplete && answer.lines == std::min(*fault.value, height);
    case Fault::kLate:
      return result == host::kResultTimeout;
    case Fault::kFailedWait:
    case Fault::kErrorWord:
      if (!fault.value) return result != host::kResultOk;
      return result == ResultOfCode(*fault.value);
  }
  return false;
}

Replay ReplayTruth(const std::vector<Step>& steps, const std::vector<Fault>& faults, int plain,
                   const Options& options) {
  Replay replay;
  Choices choices;
  // Several ways arise only with the paced or slow option; otherwise a single replay decides.
  do {
    Model model(options, choices, &faults, plain, std::nullopt);
    std::vector<std::optional<std::uint32_t>> oldest;
    std::size_t step = 0;
    while (step < steps.size() && model.Play(steps[step])) {
      // One entry for each step, taken after it, so oldest[i] is the front of the queue once step
      // i has been played.
      oldest.push_back(model.Oldest());
      ++step;
    }
    if (step == steps.size()) {
      replay.fits = true;
      replay.snaps = model.Accounts();
      replay.oldest = std::move(oldest);
      replay.pictures = model.Pictures();
      return replay;
    }
    // The furthest step that any failed way reached, which is the most useful place to look for
    // the difference.
    replay.differs = std::max(replay.differs, step);
  } while (choices.Next());
  return replay;
}

// True if some story fits the first `count` steps and has a fault at `place` that `right` accepts,
// false if none does, and nothing if `patience` replays did not settle it. `oldest` may be null;
// otherwise it points to the id that must be at the front after those steps.
std::optional<bool> AnyStoryFits(const std::vector<Step>& steps, std::size_t count,
                                 const std::optional<std::uint32_t>* oldest, int plain, int faults,
                                 int place, const std::function<bool(const Fault&)>& right,
                                 const Options& options, long patience) {
  Choices choices;
  const Search search{.plain = plain, .faults = faults, .place = place, .right = &right};
  Options slow = options;
  slow.slow = true;
  // Where in the record each call's next call was made.
  std::vector<std::size_t> nextCall(steps.size(), SIZE_MAX);
  for (std::size_t s = 0; s < steps.size(); ++s) {
    for (const Step& other : steps) {
      if (steps[s].kind != Step::kPush && other.kind != Step::kPush &&
          other.record > steps[s].record) {
        nextCall[s] = std::min(nextCall[s], other.record);
      }
    }
  }
  do {
    if (--patience < 0) return std::nullopt;
    Model model(slow, choices, nullptr, plain, search);
    std::vector<bool> played(steps.size());
    bool broughtIn = false;  // a push from after the first `count` steps came before one of them
    const auto play = [&](std::size_t s) {
      played[s] = true;
      // Once such a push is in, the queue may hold a snap that `oldest` does not account for, so
      // that comparison is left out.
      broughtIn |= s >= count;
      return model.Play(steps[s]);
    };
    // Before a call, the pushes that may have come before it, in their order, as many as chosen.
    const auto pushesBefore = [&](std::size_t call) {
      std::vector<std::size_t> early;
      for (std::size_t s = call + 1; s < steps.size(); ++s) {
        if (steps[s].kind != Step::kPush || played[s]) continue;
        // A push whose id was set after the next call was made cannot precede this one. Pushes
        // keep their order, so those behind it cannot either.
        if (steps[s].named >= nextCall[call]) break;
        early.push_back(s);
      }
      // The choice is how many to take, from none to all: two candidates give three options.
      const int chosen = early.empty() ? 0 : choices.Choose(static_cast<int>(early.size()) + 1);
      return std::ranges::all_of(early | std::views::take(chosen), play);
    };
    std::size_t step = 0;
    for (; step < count; ++step) {
      // It was played early, ahead of a call.
      if (played[step]) continue;
      if (options.untold && steps[step].kind != Step::kPush && !pushesBefore(step)) break;
      if (!play(step)) break;
    }
    // In this loop, continue goes to choices.Next(), so a story that does not fit leads to the
    // next one.
    if (step < count || (oldest && !broughtIn && model.Oldest() != *oldest)) continue;
    // A snap that has not started yet may have any fault that is left.
    if (const std::optional<Fault>& fault = model.FaultOf(place)) {
      // By now a report may have told the fault's number, which Start did not have when it asked.
      if (right(*fault)) return true;
    } else if (right(Fault{}) ||
               (model.FaultsLeft() > 0 && std::ranges::any_of(kKinds, [&](Fault::Kind kind) {
                  return right(Fault{kind, std::nullopt});
                }))) {
      return true;
    }
  } while (choices.Next());
  // Every way has been tried within the patience, so this is a firm no.
  return false;
}

}  // namespace qx::test::story
