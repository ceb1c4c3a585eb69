// Random runs of the faults a board has, planted on sixteen requests queued at once: each costs
// only the requests it concerns, no request is delivered as OK that does not hold its own whole
// frame, and capture comes back in step. The same runs with one request at a time, where each
// request gets exactly what its own snap tells.
//
// QX_SNAP_ORDER_SEQUENCES sets how many sequences run (300, and a third of that one at a time),
// QX_SNAP_ORDER_SEED the first one's
// seed (29); sequence n has seed + n. A failure names its sequence's seed and faults, and
//   QX_SNAP_ORDER_SEED=<seed> QX_SNAP_ORDER_SEQUENCES=1
// plays that sequence again.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "system/system_test.h"

namespace qx::test {
namespace {

constexpr int kQueued = 16;
constexpr int kMostPlanted = kQueued - 2;  // the last two snaps of the sixteen are plain
constexpr int kAfter = 8;                  // plain requests after the sixteen
constexpr int kHeight = 250;
constexpr int kTimeoutMs = 20;

struct Fault {
  enum Kind { kPlain, kShift, kLost, kCut, kStall, kLate, kFailedWait, kErrorWord };
  Kind kind = kPlain;
  int value = 0;  // the difference, the lines, the wait's code or the result word

  // Its frame is written whole, and its outcome ends in time.
  bool Whole() const { return kind == kPlain || kind == kShift; }
  // So many lines of its picture are written; those that write one show the next picture.
  int Lines() const {
    if (Whole() || kind == kLate) return kHeight;
    return kind == kCut || kind == kStall ? value : 0;
  }
  void Plant(board::BoardControl& board) const {
    switch (kind) {
      case kPlain:
        return board.PassNextFrame();
      case kShift:
        return board.ShiftNextFrameId(value);
      case kLost:
        return board.SkipNextFrame();
      case kCut:
        return board.CutNextFrame(value);
      case kStall:
        return board.StallNextFrame(value);
      case kLate:
        return board.DelayNextFrame();
      case kFailedWait:
        return board.FailNextFrameWait(value);
      case kErrorWord:
        return board.EndNextFrameWith(value);
    }
  }
  std::string Text() const {
    switch (kind) {
      case kPlain:
        return "plain";
      case kShift:
        return value > 0 ? "ahead " + std::to_string(value) : "behind " + std::to_string(-value);
      case kLost:
        return "lost";
      case kCut:
        return "cut " + std::to_string(value);
      case kStall:
        return "stall " + std::to_string(value);
      case kLate:
        return "late";
      case kFailedWait:
        return "failed wait " + std::to_string(value);
      case kErrorWord:
        return "error word " + std::to_string(value);
    }
    return {};
  }
};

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
  struct Shows {
    int own;
    int fewer;  // so many less are right as well
    bool Holds(int picture) const { return own >= 0 && picture <= own && picture >= own - fewer; }
  };

  // The picture a frame holds on a line: the n-th shown holds n + 1 in every sample, and a buffer
  // that nothing was written to holds none.
  static int PictureOn(const host::Frame& frame, int line) { return SampleAt(frame, 0, line) - 1; }
  static int PictureIn(const host::Frame& frame, int lines) {
    const int first = PictureOn(frame, 0);
    return PictureOn(frame, lines - 1) == first ? first : -1;
  }

  // The snap left no outcome that tells it as its own: it was lost, or its wait failed as though
  // nothing were queued, which tells no id, right after a lost one, so that the board reports the
  // same as though the lost one's wait had failed.
  static bool LeavesNoOwnOutcome(const std::vector<Fault>& snaps, int i) {
    if (snaps[i].kind == Fault::kLost) return true;
    const bool failsAsAborted =
        snaps[i].kind == Fault::kFailedWait && snaps[i].value == kSdkWaitAborted;
    return failsAsAborted && i > 0 && snaps[i - 1].kind == Fault::kLost;
  }

  void PlayOneAtATime(std::uint32_t seed);

  // Plays one sequence on a freshly opened device, and fails with its text.
  void Play(std::uint32_t seed) {
    const std::vector<Fault> planted = RandomSequence(seed);
    // One sequence in eight streams from a camera that paces its frames.
    constexpr int kPeriodsMs[] = {2, 10, 40};
    const int period_ms = seed % 8 == 7 ? kPeriodsMs[seed / 8 % 3] : 0;
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + TextOf(planted) +
                 (period_ms ? ", paced at " + std::to_string(period_ms) + " ms" : ""));
    std::vector<Fault> snaps = planted;
    snaps.resize(kQueued);
    const bool misnumbered = std::ranges::any_of(
        planted, [](const Fault& fault) { return fault.kind == Fault::kShift; });
    // The requests that an outcome with their id may decide before their own snap's outcome
    // comes, as the board reports them alike when that outcome is their own: they may be OK over
    // a buffer that their snap has not filled. So it is where their own snap left no outcome with
    // its id and another carries it, and where a snap carries it ahead while its own request has
    // been decided before it ended, by an outcome with its id that came earlier still.
    const auto idOf = [&](int j) {
      return j + (snaps[j].kind == Fault::kShift ? snaps[j].value : 0);
    };
    std::vector<bool> decidedEarly(kQueued);
    std::vector<bool> named(kQueued);
    for (int j = 0; j < kQueued; ++j) {
      const int id = idOf(j);
      if (id > j && id < kQueued) {
        if (decidedEarly[j]) named[id] = true;
        decidedEarly[id] = true;
      }
      if (id != j && id >= 0 && id < kQueued && LeavesNoOwnOutcome(snaps, id)) named[id] = true;
    }

    Open("OD0001");
    Set({{"System/RequestCount", std::to_string(kQueued).c_str()},
         {"Camera/ImageRequestTimeout_ms", std::to_string(kTimeoutMs + 2 * period_ms).c_str()}});
    if (period_ms) {
      Set({{"Camera/TriggerMode", "Periodically(SW)"},
           {"Camera/SoftwareTriggerPeriod_ms", std::to_string(period_ms).c_str()}});
    }
    std::vector<board::Picture> pictures;
    for (int n = 0; n < 2 + kQueued + kAfter; ++n) {
      pictures.push_back(board::PaintPicture(4, 4, 8, [n](int, int) { return n + 1; }));
    }
    Board().SetPictures(std::move(pictures));
    for (int n = 0; n < 2; ++n) ASSERT_EQ(PictureIn(Grab(), kHeight), n);
    // The picture each snap writes, if any: its own, or one of so many before where stalls were
    // aborted before their lines were taken (only misnumbered snaps' requests may be).
    std::vector<Shows> shows;
    int shown = 2;
    int stalls = 0;
    for (const Fault& snap : snaps) {
      const int own = snap.Lines() > 0 ? shown++ : -1;
      shows.push_back({own, misnumbered && own >= 0 ? stalls : 0});
      stalls += snap.kind == Fault::kStall && snap.value > 0;
    }

    for (const Fault& snap : planted) snap.Plant(Board());
    std::vector<int> numbers;
    for (int i = 0; i < kQueued; ++i) numbers.push_back(Device().Request());
    std::set<int> delivered;
    for (int n = 0; n < kQueued; ++n) {
      const std::optional<host::Frame> frame = Device().Wait(kPatience);
      ASSERT_TRUE(frame) << "a request is lost";
      const auto position = std::ranges::find(numbers, frame->RequestNumber());
      ASSERT_NE(position, numbers.end()) << "request number " << frame->RequestNumber();
      ASSERT_TRUE(delivered.insert(frame->RequestNumber()).second) << "a request twice";
      const int i = static_cast<int>(position - numbers.begin());
      Check(*frame, snaps[i], shows[i], misnumbered, named[i],
            "request " + std::to_string(i) + " (" + snaps[i].Text() + ")");
    }
    EXPECT_FALSE(Device().Wait(std::chrono::milliseconds(1))) << "a request twice";
    EXPECT_EQ(Board().QueuedSnaps(), 0);

    // Back in step with the board, each request waits for its own frame once.
    Board().RecordCalls({"WaitForSnap"});
    for (int i = 0; i < kAfter; ++i) Device().Request();
    for (int i = 0; i < kAfter; ++i) {
      const host::Frame frame = NextFrame();
      EXPECT_TRUE(frame.IsOk()) << "plain request " << i << " after";
      const Shows expected{shown++, misnumbered ? stalls : 0};
      EXPECT_TRUE(expected.Holds(PictureIn(frame, kHeight)))
          << "plain request " << i << " after: " << PictureIn(frame, kHeight);
    }
    const std::vector<std::string> waits = Board().TakeCalls();
    EXPECT_EQ(waits.size(), std::size_t{kAfter});
    EXPECT_THAT(waits, testing::Not(testing::Contains("WaitForSnap(0)")));
    EXPECT_EQ(Board().QueuedSnaps(), 0);
  }

  // `snap` is the request's own, and `shows` the picture it wrote.
  static void Check(const host::Frame& frame, const Fault& snap, Shows shows, bool misnumbered,
                    bool named, const std::string& which) {
    const host::RequestResult result = frame.Result();
    // True on every path: an OK request holds its own snap's whole picture. So a snap that was cut,
    // stalled or failed with its own id never makes its request OK, nor does a lost one.
    if (result == host::kResultOk && !named) {
      EXPECT_TRUE(snap.Whole() || snap.kind == Fault::kLate) << which << " is OK";
      EXPECT_TRUE(shows.Holds(PictureIn(frame, kHeight)))
          << which << " is OK with picture " << PictureIn(frame, kHeight) << ", not " << shows.own;
    }
    // A snap has one fault, so a frame that ends badly, a failed wait and a stall carry their own
    // snap's id, and no story the board can tell gives that outcome to another snap: its request
    // gets it, misnumbered snaps around or not, unless an outcome with its id came earlier.
    if (const std::optional<host::RequestResult> own = OwnResult(snap); own && !named) {
      EXPECT_EQ(result, *own) << which;
      if (result == host::kResultIncomplete) {
        EXPECT_EQ(std::lround(frame["Info/MissingData_pc"].Get<double>() * kHeight / 100),
                  kHeight - snap.value)
            << which;
        EXPECT_TRUE(shows.Holds(PictureIn(frame, snap.value)))
            << which << " holds picture " << PictureIn(frame, snap.value) << ", not " << shows.own;
      }
    }
    if (misnumbered) return;  // misnumbered snaps may cost the requests next to them

    // Every id is true: each snap's outcome decides its own request.
    switch (snap.kind) {
      case Fault::kPlain:
        EXPECT_EQ(result, host::kResultOk) << which;
        break;
      case Fault::kLost:
        // Where a stall follows, the wait for it may run out before the board tells it was lost.
        EXPECT_TRUE(result == host::kResultAborted || result == host::kResultTimeout)
            << which << ": " << result;
        break;
      default:
        break;
    }
  }

  // What a request gets from its own snap's outcome where that outcome carries its id whatever
  // else is wrong; nothing for a plain, misnumbered or lost snap.
  static std::optional<host::RequestResult> OwnResult(const Fault& snap) {
    const auto ofCode = [](int code) {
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
    };
    switch (snap.kind) {
      case Fault::kCut:
        return snap.value == 0 ? host::kResultTimeout : host::kResultIncomplete;
      case Fault::kStall:
        // A stall that has begun is incomplete when its time-out aborts it.
        return snap.value == 0 ? host::kResultTimeout : host::kResultIncomplete;
      case Fault::kLate:
        return host::kResultTimeout;
      case Fault::kFailedWait:
      case Fault::kErrorWord:
        return ofCode(snap.value);
      default:
        return std::nullopt;
    }
  }
};

// One request at a time: nothing else is queued when a snap ends, so each request gets exactly
// what its own snap tells, and every snap that writes lines shows the next picture.
void SnapOrderRandom::PlayOneAtATime(std::uint32_t seed) {
  std::vector<Fault> snaps = RandomSequence(seed);
  SCOPED_TRACE("seed " + std::to_string(seed) + ", one at a time: " + TextOf(snaps));
  snaps.resize(snaps.size() + 2);  // plain ones after the last fault

  Open("OD0001");
  Set({{"System/RequestCount", "2"},
       {"Camera/ImageRequestTimeout_ms", std::to_string(kTimeoutMs).c_str()}});
  std::vector<board::Picture> pictures;
  for (int n = 0; n < 2 + std::ssize(snaps); ++n) {
    pictures.push_back(board::PaintPicture(4, 4, 8, [n](int, int) { return n + 1; }));
  }
  Board().SetPictures(std::move(pictures));
  for (int n = 0; n < 2; ++n) ASSERT_EQ(PictureIn(Grab(), kHeight), n);
  for (const Fault& snap : snaps) snap.Plant(Board());

  int shown = 2;
  // The picture of the last snap whose outcome carried a later request's id, by that id. A
  // misnumbered snap's request takes it, as an outcome that an earlier request left names it.
  std::map<int, int> naming;
  for (int i = 0; i < std::ssize(snaps); ++i) {
    const Fault& snap = snaps[i];
    const std::string which = "request " + std::to_string(i) + " (" + snap.Text() + ")";
    const int number = Device().Request();
    const std::optional<host::Frame> frame = Device().Wait(kPatience);
    ASSERT_TRUE(frame) << which << " is lost";
    ASSERT_EQ(frame->RequestNumber(), number) << which;
    const int picture = snap.Lines() > 0 ? shown++ : -1;
    host::RequestResult expected = host::kResultOk;
    if (snap.kind == Fault::kShift) {
      expected = host::kResultAborted;  // no other snap is queued that its outcome could be
    } else if (snap.kind == Fault::kLost) {
      expected = host::kResultTimeout;  // nothing later ends, so its wait runs out on it
    } else if (const std::optional<host::RequestResult> own = OwnResult(snap)) {
      expected = *own;
    }
    const auto named = naming.find(i);
    const int namedBy = named != naming.end() ? named->second : -1;
    if (snap.kind == Fault::kShift && snap.value > 0) naming[i + snap.value] = picture;
    if (snap.kind == Fault::kShift && namedBy >= 0 && frame->Result() == host::kResultOk) {
      // Its own frame, or the one that names it.
      const int holds = PictureIn(*frame, kHeight);
      EXPECT_TRUE(holds == picture || holds == namedBy) << which << " holds " << holds;
      continue;
    }
    EXPECT_EQ(frame->Result(), expected) << which;
    if (frame->Result() != expected) continue;
    if (expected == host::kResultOk) {
      EXPECT_EQ(PictureIn(*frame, kHeight), picture) << which;
    } else if (expected == host::kResultIncomplete) {
      EXPECT_EQ(std::lround((*frame)["Info/MissingData_pc"].Get<double>() * kHeight / 100),
                kHeight - snap.value)
          << which;
      EXPECT_EQ(PictureIn(*frame, snap.value), picture) << which;
    }
  }
  EXPECT_FALSE(Device().Wait(std::chrono::milliseconds(1))) << "a request twice";
  EXPECT_EQ(Board().QueuedSnaps(), 0);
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
