// Random runs of the faults a board has, planted on sixteen requests queued at once, and the same
// runs with one request at a time. Each request is judged by itself: it gets what its own snap
// tells, or else what it would be told by a sequence with no more faults that fits all that the
// board had reported by the time it was decided, with what a look at its queue would then have
// shown: the oldest snap queued. Where the board's record leaves it open, a snap queued while the
// driver waited may have come before the wait took effect.
// What the board reported is read from its record, and checked against a model of its rules, which
// also tells what each buffer holds; the stories are searched with that model. One sequence in
// eight streams from a camera that paces its frames.
//
// QX_SNAP_ORDER_SEQUENCES sets how many sequences run (300, and a third of that one at a time),
// QX_SNAP_ORDER_SEED the first one's seed (29); sequence n has seed + n. A failure names its
// sequence's seed and faults, and
//   QX_SNAP_ORDER_SEED=<seed> QX_SNAP_ORDER_SEQUENCES=1
// plays that sequence again.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "system/board_story.h"
#include "system/system_test.h"

namespace qx::test {
namespace {

using story::Answer;
using story::Fault;

constexpr int kQueued = 16;
constexpr int kMostPlanted = kQueued - 2;  // the last two snaps of the sixteen are plain
constexpr int kAfter = 8;                  // plain requests after the sixteen
constexpr int kHeight = 250;
constexpr int kTimeoutMs = 20;
constexpr int kGrabs = 2;  // plain snaps before the planted ones

void Plant(const Fault& fault, board::BoardControl& board) {
  const int value = fault.value.value_or(0);
  switch (fault.kind) {
    case Fault::kPlain:
      return board.PassNextFrame();
    case Fault::kShift:
      return board.ShiftNextFrameId(value);
    case Fault::kLost:
      return board.SkipNextFrame();
    case Fault::kCut:
      return board.CutNextFrame(value);
    case Fault::kStall:
      return board.StallNextFrame(value);
    case Fault::kLate:
      return board.DelayNextFrame();
    case Fault::kFailedWait:
      return board.FailNextFrameWait(value);
    case Fault::kErrorWord:
      return board.EndNextFrameWith(value);
  }
}

// 1 to 8 faults, with up to two plain snaps before each.
std::vector<Fault> RandomSequence(std::uint32_t seed) {
  std::mt19937 random(seed);
  const auto below = [&](int n) { return static_cast<int>(random() % n); };
  std::vector<Fault> sequence;
  std::optional<int> previousShift;
  const int faults = 1 + below(8);
  for (int f = 0; f < faults; ++f) {
    for (int plain = below(4) == 0 ? 1 + below(2) : 0; plain > 0; --plain) {
      sequence.push_back({});
    }
    // Small differences and stalls before the first line are the likelier to confuse, and so
    // are snaps misnumbered alike.
    const int difference = 1 + std::min(below(6), below(6));
    Fault fault;
    if (previousShift && below(3) == 0) {
      sequence.push_back({Fault::kShift, *previousShift});
      continue;
    }
    switch (below(12)) {
      case 0:
      case 1:
        fault = {Fault::kShift, difference};
        break;
      case 2:
      case 3:
        fault = {Fault::kShift, -difference};
        break;
      case 4:
      case 5:
        fault = {Fault::kLost};
        break;
      case 6:
        fault = {Fault::kCut, 1 + below(kHeight - 1)};
        break;
      case 7:
        fault = {Fault::kStall, below(3) == 0 ? 1 + below(kHeight - 1) : 0};
        break;
      case 8:
        fault = {Fault::kLate};
        break;
      case 9: {
        constexpr int kCodes[] = {kSdkNoCamera, kSdkTimeout, kSdkWaitAborted};
        fault = {Fault::kFailedWait, kCodes[below(3)]};
        break;
      }
      default:
        fault = {Fault::kErrorWord, below(2) == 0 ? 999 : 1 + below(500)};
        break;
    }
    sequence.push_back(fault);
    if (fault.kind == Fault::kShift) previousShift = fault.value;
  }
  if (std::ssize(sequence) > kMostPlanted) sequence.resize(kMostPlanted);
  return sequence;
}

std::string TextOf(const std::vector<Fault>& sequence) {
  std::string text;
  for (const Fault& fault : sequence) text += (text.empty() ? "" : ", ") + fault.Text();
  return text;
}

std::uint32_t FromEnvironment(const char* name, std::uint32_t otherwise) {
  const char* value = std::getenv(name);
  return value && *value ? static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10)) : otherwise;
}

class SnapOrderRandom : public SystemTest {
 protected:
  // What came back for a request, as far as the judge weighs it.
  struct Returned {
    Answer answer;
    int picture = -1;         // that its buffer holds over the lines it tells of, if any
    std::uint64_t stamp = 0;  // of the outcome it was given, if it holds a frame
    std::size_t record = 0;   // so many calls had been recorded when it came back
  };

  struct Tally {
    int requests = 0;
    int byOtherStory = 0;  // wrong by their own snap, right by another story that fits
    int byEarlierCut = 0;  // the same, only by what the board had reported before it came back
    int byOtherOrder = 0;  // the same, only where a snap queued meanwhile came before a wait
  };

  ~SnapOrderRandom() override {
    if (tally_.requests == 0) return;
    std::cout << tally_.requests << " requests judged; " << tally_.byOtherStory
              << " right only by another story that fits what the board had reported, "
              << tally_.byEarlierCut << " of them by what it had reported earlier, "
              << tally_.byOtherOrder << " where a snap queued meanwhile came first\n";
  }

  // The picture a frame holds on a line: the n-th shown holds n + 1 in every sample, and a buffer
  // that nothing was written to holds none.
  static int PictureOn(const host::Frame& frame, int line) { return SampleAt(frame, 0, line) - 1; }
  static int PictureIn(const host::Frame& frame, int lines) {
    if (lines <= 0) return -1;
    const int first = PictureOn(frame, 0);
    return PictureOn(frame, lines - 1) == first ? first : -1;
  }

  Returned Take(const host::Frame& frame) {
    Returned returned;
    returned.answer.result = frame.Result();
    if (frame.Result() == host::kResultIncomplete) {
      returned.answer.lines =
          kHeight -
          static_cast<int>(std::lround(frame["Info/MissingData_pc"].Get<double>() * kHeight / 100));
    }
    if (frame.HasImage()) {
      returned.picture = PictureIn(frame, frame.IsOk() ? kHeight : returned.answer.lines);
      returned.stamp = static_cast<std::uint64_t>(frame["Info/TimeStamp_us"].Get<std::int64_t>());
    }
    std::ranges::move(Board().TakeRecord(), std::back_inserter(record_));
    returned.record = record_.size();
    return returned;
  }

  // Opens the device, records the board's snaps from here on, and grabs the plain frames that show
  // the first pictures.
  void Begin(int requests, int timeoutMs, int periodMs, int pictures) {
    Open("OD0001");
    record_.clear();
    Set({{"System/RequestCount", std::to_string(requests).c_str()},
         {"Camera/ImageRequestTimeout_ms", std::to_string(timeoutMs).c_str()}});
    if (periodMs) {
      Set({{"Camera/TriggerMode", "Periodically(SW)"},
           {"Camera/SoftwareTriggerPeriod_ms", std::to_string(periodMs).c_str()}});
    }
    std::vector<board::Picture> shown;
    for (int n = 0; n < kGrabs + pictures; ++n) {
      shown.push_back(board::PaintPicture(4, 4, 8, [n](int, int) { return n + 1; }));
    }
    Board().SetPictures(std::move(shown));
    Board().RecordCalls({"SetSnapId", "Snap", "WaitForSnap", "AbortSnap"});
    for (int n = 0; n < kGrabs; ++n) ASSERT_EQ(PictureIn(Grab(), kHeight), n);
  }

  // Checks the board's record against the model, then judges each request. `strict` tells that
  // nothing happened on the board between a request's decision and its return.
  void Judge(const std::vector<Fault>& planted, const std::vector<Returned>& returned,
             const story::Options& options, bool strict, int& pictures) {
    std::ranges::move(Board().TakeRecord(), std::back_inserter(record_));
    std::vector<story::Step> steps;
    ASSERT_TRUE(story::StepsOf(record_, steps)) << "the board's record cannot be read";
    const story::Replay truth = story::ReplayTruth(steps, planted, kGrabs, options);
    ASSERT_TRUE(truth.fits) << "the board reported otherwise than its rules tell, at step "
                            << truth.differs << ":\n"
                            << TextOfSteps(steps);
    pictures = truth.pictures;
    const int faults = static_cast<int>(std::ranges::count_if(
        planted, [](const Fault& fault) { return fault.kind != Fault::kPlain; }));

    std::size_t anchor = 0;  // steps surely taken before the request was decided
    for (int i = 0; i < std::ssize(returned); ++i) {
      const Returned& back = returned[i];
      const int place = kGrabs + i;
      const story::SnapAccount& own = truth.snaps.at(place);
      // A snap that never started had no outcome, as a lost one.
      const Fault fault = own.fault.value_or(Fault{Fault::kLost});
      const std::string which = "request " + std::to_string(i) + " (" + fault.Text() + ")";
      ++tally_.requests;
      for (std::size_t s = anchor; s < steps.size(); ++s) {
        const story::Step& step = steps[s];
        if (step.kind == story::Step::kWait && step.record < back.record && back.stamp != 0 &&
            step.report.code == kSdkOk && step.stamp == back.stamp) {
          anchor = s + 1;
        }
      }
      if (story::IsRight(fault, back.answer, kHeight)) {
        // Its own snap's frame, as the model says the board wrote it.
        if (back.answer.result == host::kResultOk ||
            back.answer.result == host::kResultIncomplete) {
          EXPECT_EQ(back.picture, own.picture)
              << which << " got " << back.answer.Text() << ": the buffer holds picture "
              << back.picture << ", the board's rules tell " << own.picture << "\n"
              << TextOfSteps(steps);
        }
        continue;
      }
      const auto right = [&](const Fault& story) {
        return story::IsRight(story, back.answer, kHeight);
      };
      const auto fits = [&](std::size_t count, bool untold = false) {
        const std::optional<std::uint32_t> oldest =
            count > 0 ? truth.oldest[count - 1] : std::optional<std::uint32_t>();
        story::Options search = options;
        search.untold = untold;
        // Choosing which snaps came first widens the search, which is given more patience then.
        return story::AnyStoryFits(steps, count, &oldest, kGrabs, faults, place, right, search,
                                   untold ? 20'000'000 : 200'000);
      };
      // While queued requests come back, the driver may already wait for the next ones: where
      // what the board had reported by the request's return leaves no story, what it had reported
      // up to the outcome the request was given, and a look at the board right after it, is
      // weighed.
      const std::size_t returnedAt = story::StepsBefore(steps, back.record);
      std::size_t decided = anchor;
      std::size_t look = anchor;
      while (look < returnedAt && steps[look].kind == story::Step::kPush) ++look;
      if (look < returnedAt && steps[look].kind == story::Step::kWait &&
          record_[steps[look].record].text == "WaitForSnap(0)") {
        decided = look + 1;
      }
      std::optional<bool> allowed = fits(returnedAt);
      if (allowed == false && !strict && decided < returnedAt) {
        allowed = fits(decided);
        if (allowed == true) ++tally_.byEarlierCut;
      }
      // The same, where a snap that the worker queued while the driver waited may have come
      // before the wait took effect.
      if (allowed == false) {
        allowed = fits(returnedAt, true);
        if (allowed != true && !strict && decided < returnedAt) {
          const std::optional<bool> earlier = fits(decided, true);
          if (earlier != false || allowed == false) allowed = earlier;
        }
        if (allowed == true) ++tally_.byOtherOrder;
      }
      ASSERT_TRUE(allowed.has_value())
          << which << " got " << back.answer.Text() << ": the search for a story gave up\n"
          << TextOfSteps(steps);
      EXPECT_TRUE(*allowed) << which << " got " << back.answer.Text()
                            << ": no sequence with at most " << faults
                            << " faults fits what the board had reported when it came back (step "
                            << returnedAt << ") and makes that right\n"
                            << TextOfSteps(steps);
      tally_.byOtherStory += *allowed;
    }
  }

  std::string TextOfSteps(const std::vector<story::Step>& steps) const {
    std::string text;
    for (std::size_t s = 0; s < steps.size(); ++s) {
      const story::Step& step = steps[s];
      text += "  " + std::to_string(s) + ": ";
      switch (step.kind) {
        case story::Step::kPush:
          text += "queue " + std::to_string(step.id);
          break;
        case story::Step::kWait:
          text += record_[step.record].text + ": " + step.report.Text();
          break;
        case story::Step::kAbortOldest:
          text += "abort the oldest";
          break;
        case story::Step::kAbortAll:
          text += "abort all";
          break;
      }
      text += "\n";
    }
    return text;
  }

  void Play(std::uint32_t seed);
  void PlayOneAtATime(std::uint32_t seed);

  std::vector<board::RecordedCall> record_;
  Tally tally_;
};

// Plays one sequence on a freshly opened device, and fails with its text.
void SnapOrderRandom::Play(std::uint32_t seed) {
  const std::vector<Fault> planted = RandomSequence(seed);
  constexpr int kPeriodsMs[] = {2, 10, 40};
  const int periodMs = seed % 8 == 7 ? kPeriodsMs[seed / 8 % 3] : 0;
  SCOPED_TRACE("seed " + std::to_string(seed) + ": " + TextOf(planted) +
               (periodMs ? ", paced at " + std::to_string(periodMs) + " ms" : ""));
  Begin(kQueued, kTimeoutMs + 2 * periodMs, periodMs, kQueued + kAfter);
  if (HasFatalFailure()) return;

  for (const Fault& fault : planted) Plant(fault, Board());
  std::vector<int> numbers;
  for (int i = 0; i < kQueued; ++i) numbers.push_back(Device().Request());
  std::vector<Returned> returned(kQueued);
  std::set<int> delivered;
  for (int n = 0; n < kQueued; ++n) {
    const std::optional<host::Frame> frame = Device().Wait(kPatience);
    ASSERT_TRUE(frame) << "a request is lost";
    const auto position = std::ranges::find(numbers, frame->RequestNumber());
    ASSERT_NE(position, numbers.end()) << "request number " << frame->RequestNumber();
    ASSERT_TRUE(delivered.insert(frame->RequestNumber()).second) << "a request twice";
    returned[position - numbers.begin()] = Take(*frame);
  }
  EXPECT_FALSE(Device().Wait(std::chrono::milliseconds(1))) << "a request twice";
  EXPECT_EQ(Board().QueuedSnaps(), 0);
  int shown = 0;
  Judge(planted, returned, {.height = kHeight, .paced = periodMs > 0}, false, shown);
  if (HasFatalFailure()) return;

  // Back in step with the board, each request waits for its own frame once.
  Board().RecordCalls({"WaitForSnap"});
  for (int i = 0; i < kAfter; ++i) Device().Request();
  for (int i = 0; i < kAfter; ++i) {
    const host::Frame frame = NextFrame();
    EXPECT_TRUE(frame.IsOk()) << "plain request " << i << " after";
    EXPECT_EQ(PictureIn(frame, kHeight), shown++) << "plain request " << i << " after";
  }
  ExpectInStep(Board().TakeCalls(), kAfter);
  EXPECT_EQ(Board().QueuedSnaps(), 0);
}

// One request at a time: the board has nothing else queued, and the driver does nothing on it
// between a request's decision and its return.
void SnapOrderRandom::PlayOneAtATime(std::uint32_t seed) {
  std::vector<Fault> planted = RandomSequence(seed);
  SCOPED_TRACE("seed " + std::to_string(seed) + ", one at a time: " + TextOf(planted));
  planted.resize(planted.size() + 2);  // plain ones after the last fault
  Begin(2, kTimeoutMs, 0, static_cast<int>(planted.size()));
  if (HasFatalFailure()) return;
  for (const Fault& fault : planted) Plant(fault, Board());

  std::vector<Returned> returned;
  for (std::size_t i = 0; i < planted.size(); ++i) {
    const int number = Device().Request();
    const std::optional<host::Frame> frame = Device().Wait(kPatience);
    ASSERT_TRUE(frame) << "request " << i << " is lost";
    ASSERT_EQ(frame->RequestNumber(), number) << "request " << i;
    returned.push_back(Take(*frame));
  }
  EXPECT_FALSE(Device().Wait(std::chrono::milliseconds(1))) << "a request twice";
  EXPECT_EQ(Board().QueuedSnaps(), 0);
  int shown = 0;
  Judge(planted, returned, {.height = kHeight}, true, shown);
}

// A snap queued during a wait may come before it in a story only where the waiting thread may have
// known of it: its id had been set before that thread's next call.
TEST(BoardStory, ASnapQueuedDuringAWaitComesFirstOnlyWhereItsIdWasSetBeforeTheNextCall) {
  using story::Step;
  // Snap 1000 reports as 1001, whole, then snap 1002 its error word; the board's record has 1001
  // and 1002 queued after the first wait took effect, so 1000 was misnumbered and 1001 lost. Had
  // 1001 come before that wait, 1000 was lost and 1001 whole. In the record: the first wait at 2,
  // the second at 7 or, entered before the snaps' ids were set, at 3.
  // The steps, with the snaps 1001 and 1002 named from `named` on, each queued right after, and
  // the second wait entered at `secondWait`.
  const auto steps = [](std::size_t named, std::size_t secondWait) {
    return std::vector<Step>{
        {.kind = Step::kPush, .id = 1000, .record = 1, .named = 0},
        {.kind = Step::kWait,
         .report = {.id = 1001, .lines = kHeight, .started = true},
         .record = 2},
        {.kind = Step::kPush, .id = 1001, .record = named + 1, .named = named},
        {.kind = Step::kPush, .id = 1002, .record = named + 3, .named = named + 2},
        {.kind = Step::kWait,
         .report = {.id = 1002, .result = 999, .started = true},
         .record = secondWait}};
  };
  const std::vector<Step> namedBeforeTheNextCall = steps(3, 7);
  const std::vector<Step> namedAfterIt = steps(4, 3);
  const auto whole = [](const Fault& fault) {
    return story::IsRight(fault, {host::kResultOk}, kHeight);
  };
  const auto fits = [&](const std::vector<Step>& steps, bool untold) {
    return story::AnyStoryFits(steps, steps.size(), nullptr, 0, 3, 1, whole,
                               {.height = kHeight, .untold = untold});
  };
  EXPECT_EQ(fits(namedBeforeTheNextCall, false), false);
  EXPECT_EQ(fits(namedBeforeTheNextCall, true), true);
  EXPECT_EQ(fits(namedAfterIt, true), false);
}

TEST_F(SnapOrderRandom, EveryFaultCostsOnlyTheRequestsItConcerns) {
  const std::uint32_t seed = FromEnvironment("QX_SNAP_ORDER_SEED", 29);
  const std::uint32_t sequences = FromEnvironment("QX_SNAP_ORDER_SEQUENCES", 300);
  for (std::uint32_t n = 0; n < sequences; ++n) {
    Play(seed + n);
    if (HasFatalFailure()) return;
  }
}

TEST_F(SnapOrderRandom, EachFaultCostsOnlyItsOwnRequestOneAtATime) {
  const std::uint32_t seed = FromEnvironment("QX_SNAP_ORDER_SEED", 29);
  const std::uint32_t sequences = FromEnvironment("QX_SNAP_ORDER_SEQUENCES", 300) / 3;
  for (std::uint32_t n = 0; n < std::max(sequences, 1u); ++n) {
    PlayOneAtATime(seed + n);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace qx::test
