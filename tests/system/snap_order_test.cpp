// Frames that come in another order than their requests: each costs only the requests it concerns,
// and every request delivered holds its own snap's picture.

#include <atomic>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "system/system_test.h"

namespace qx::test {
namespace {

constexpr int kRequests = 6;
constexpr int kFirstShade = 10;  // the n-th frame the camera delivers shows this + n
constexpr int kWidth = 248;
constexpr int kHeight = 250;
constexpr int kUnchecked = -1;

// Plants one fault for each of the snaps that start next, as a text such as "L,B1,S11": P plain,
// L lost, D late, S<n> a stall and C<n> a cut after n lines, A<n> and B<n> an id n ahead and
// behind, W<n> the result word n, F<n> a wait that fails with the code n.
void PlantAll(board::BoardControl& board, std::string_view plan) {
  while (!plan.empty()) {
    const std::string_view fault = plan.substr(0, plan.find(','));
    plan.remove_prefix(std::min(plan.size(), fault.size() + 1));
    const int value = fault.size() > 1 ? std::stoi(std::string(fault.substr(1))) : 0;
    switch (fault.front()) {
      case 'P':
        board.PassNextFrame();
        break;
      case 'L':
        board.SkipNextFrame();
        break;
      case 'D':
        board.DelayNextFrame();
        break;
      case 'S':
        board.StallNextFrame(value);
        break;
      case 'C':
        board.CutNextFrame(value);
        break;
      case 'A':
        board.ShiftNextFrameId(value);
        break;
      case 'B':
        board.ShiftNextFrameId(-value);
        break;
      case 'W':
        board.EndNextFrameWith(value);
        break;
      case 'F':
        board.FailNextFrameWait(value);
        break;
      default:
        ADD_FAILURE() << "no such fault: " << fault;
    }
  }
}

class SnapOrder : public SystemTest {
 protected:
  void Prepare(int timeout_ms) {
    Open("OD0001");
    Set({{"System/RequestCount", std::to_string(kRequests).c_str()},
         {"Camera/ImageRequestTimeout_ms", std::to_string(timeout_ms).c_str()}});
    std::vector<board::Picture> pictures;
    for (int n = 0; n < kRequests; ++n) {
      pictures.push_back(board::PaintPicture(4, 4, 8, [n](int, int) { return kFirstShade + n; }));
    }
    Board().SetPictures(std::move(pictures));
  }

  std::vector<host::Frame> CaptureAll() {
    for (int i = 0; i < kRequests; ++i) Device().Request();
    std::vector<host::Frame> frames;
    for (int i = 0; i < kRequests; ++i) frames.push_back(NextFrame());
    return frames;
  }

  // Which delivered frame the request holds, by its first and its last line's shade.
  static int ShownFrame(const host::Frame& frame, int lines) {
    if (!frame.HasImage()) return kUnchecked;
    const int first = SampleAt(frame, 0, 0);
    return SampleAt(frame, kWidth - 1, lines - 1) == first ? first - kFirstShade : kUnchecked;
  }
  static std::string ResultName(host::RequestResult result) {
    constexpr const char* kNames[] = {"OK", "Timeout", "Error", "Aborted", "Incomplete"};
    return result >= 0 && result < std::ssize(kNames) ? kNames[result] : std::to_string(result);
  }
  // Sixteen requests, time-out 2 s, and pictures whose n-th shows 10 * (n + 1), of which two plain
  // frames show the first two.
  void PrepareQueued() {
    Open("OD0001");
    Set({{"System/RequestCount", "16"}, {"Camera/ImageRequestTimeout_ms", "2000"}});
    std::vector<board::Picture> pictures;
    for (int n = 0; n < 16; ++n) {
      pictures.push_back(board::PaintPicture(4, 4, 8, [n](int, int) { return 10 * (n + 1); }));
    }
    Board().SetPictures(std::move(pictures));
    for (int n = 0; n < 2; ++n) EXPECT_EQ(Shown(Grab(), kHeight), n);
  }
  // The same for pictures whose n-th shows 10 * (n + 1).
  static int Shown(const host::Frame& frame, int lines) {
    const int shade = ShownFrame(frame, lines);
    return shade == kUnchecked ? kUnchecked : (shade + kFirstShade) / 10 - 1;
  }
};

TEST_F(SnapOrder, OneMisnumberedOrLateSnapCostsOnlyTheRequestsItConcerns) {
  const struct {
    const char* fault;
    std::function<void()> plant;
    int timeout_ms;
    host::RequestResult firstResult;  // all later requests are OK
    int checkedFrom;                  // request n holds the n-th frame delivered
  } cases[] = {
      // Request 1's own snap is still queued, so it is not taken for a lost frame.
      {"id one ahead", [&] { Board().ShiftNextFrameId(1); }, 2000, host::kResultAborted, 1},
      {"id one behind", [&] { Board().ShiftNextFrameId(-1); }, 2000, host::kResultAborted, 1},
      {"late", [&] { Board().DelayNextFrame(); }, 20, host::kResultTimeout, 1},
      // The request that drops the late frame does not trigger again: its own frame has begun.
      {"late, triggered by software",
       [&] {
         Set("Camera/TriggerMode", "OnDemand(SW)");
         Board().DelayNextFrame();
       },
       20, host::kResultTimeout, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    Prepare(c.timeout_ms);
    c.plant();
    const bool triggered = Get("Camera/TriggerMode") != "Off";
    Board().RecordCalls({"SetOutput"});
    const std::vector<host::Frame> frames = CaptureAll();
    EXPECT_EQ(frames[0].Result(), c.firstResult);
    for (int i = 1; i < kRequests; ++i) {
      EXPECT_TRUE(frames[i].IsOk()) << "request " << i;
      if (i >= c.checkedFrom) {
        EXPECT_EQ(ShownFrame(frames[i], kHeight), i) << "request " << i;
      }
    }
    EXPECT_EQ(Board().QueuedSnaps(), 0);
    EXPECT_EQ(std::ssize(Board().TakeCalls()), triggered ? kRequests : 0);
  }
}

// With one request at a time nothing follows a misnumbered snap on the board, and no later snap
// has been started that it could be: it costs its own request, by any amount ahead or behind.
TEST_F(SnapOrder, OneRequestAtATimeLosesOnlyTheMisnumberedSnap) {
  for (const int difference : {-5, -2, -1, 1, 2, 3, 5}) {
    SCOPED_TRACE(difference);
    Prepare(2000);
    Board().ShiftNextFrameId(difference);
    for (int i = 0; i < kRequests; ++i) {
      Device().Request();
      const host::Frame frame = NextFrame();
      if (i == 0) {
        EXPECT_EQ(frame.Result(), host::kResultAborted);
      } else {
        EXPECT_TRUE(frame.IsOk()) << "request " << i;
        EXPECT_EQ(ShownFrame(frame, kHeight), i) << "request " << i;
      }
    }
    EXPECT_EQ(Board().QueuedSnaps(), 0);
  }
}

TEST_F(SnapOrder, CutFrameAfterALostOneIsReportedOnItsOwnRequest) {
  Prepare(2000);
  Board().SkipNextFrame();
  Board().CutNextFrame(12);
  const std::vector<host::Frame> frames = CaptureAll();
  EXPECT_EQ(frames[0].Result(), host::kResultAborted);
  EXPECT_EQ(Summary(frames[1]), "Frame incomplete Mono8 248x250");
  EXPECT_DOUBLE_EQ(frames[1]["Info/MissingData_pc"].Get<double>(), 100.0 * (250 - 12) / 250);
  EXPECT_EQ(ShownFrame(frames[1], 12), 0);
  for (int i = 2; i < kRequests; ++i) {
    EXPECT_TRUE(frames[i].IsOk()) << "request " << i;
    EXPECT_EQ(ShownFrame(frames[i], kHeight), i - 1) << "request " << i;
  }
}

// Sixteen requests queued at once after two plain frames, with a fault or two planted on the
// first of them. Each fault costs only the requests whose snaps it strikes, and every request that
// ends OK or incomplete holds its own snap's picture.
TEST_F(SnapOrder, EveryOutcomeIsMatchedToItsOwnSnap) {
  constexpr int kQueued = 16;
  constexpr int kStalledLines = 11;
  struct Outcome {
    host::RequestResult result;
    int shows = kUnchecked;  // the frame delivered, counted from the first plain one
    int lines = kHeight;
    // Right as well. A misnumbered snap's request, or one next to it, may be aborted where the ids
    // cannot tell whose outcome is whose; a lost snap's may time out where the board's wait for it
    // does.
    std::optional<host::RequestResult> orResult;
    bool any = false;  // the ids cannot tell which snap's outcome is whose
  };
  using Plan = std::function<void(board::BoardControl&)>;
  struct Case {
    std::string fault;
    Plan plant;
    std::vector<Outcome> first;  // of the first requests; all later ones are OK
    int shift;                   // request n after those shows frame n + shift
    int timeout_ms = 300;
  };
  const Outcome kOwnOrAborted[] = {{host::kResultOk, 2, kHeight, host::kResultAborted},
                                   {host::kResultOk, 3, kHeight, host::kResultAborted},
                                   {host::kResultOk, 4, kHeight, host::kResultAborted},
                                   {host::kResultOk, 5, kHeight, host::kResultAborted}};
  const Outcome kLostBeforeAStall{host::kResultAborted, kUnchecked, kHeight, host::kResultTimeout};
  std::vector<Case> cases = {
      {"id one behind, then a stall",
       [](board::BoardControl& board) {
         board.ShiftNextFrameId(-1);
         board.StallNextFrame(kStalledLines);
       },
       {{host::kResultAborted}, {host::kResultIncomplete, 3, kStalledLines}},
       2},
      {"id one behind, then a stall before the first line",
       [](board::BoardControl& board) {
         board.ShiftNextFrameId(-1);
         board.StallNextFrame(0);
       },
       {{host::kResultAborted}, {host::kResultTimeout}},
       1},
      {"id one ahead",
       [](board::BoardControl& board) { board.ShiftNextFrameId(1); },
       {{host::kResultAborted}},
       2},
      {"id one ahead three times",
       [](board::BoardControl& board) {
         for (int i = 0; i < 3; ++i) board.ShiftNextFrameId(1);
       },
       {{host::kResultAborted}},
       2},
      {"id one ahead, then a stall",
       [](board::BoardControl& board) {
         board.ShiftNextFrameId(1);
         board.StallNextFrame(kStalledLines);
       },
       {{host::kResultAborted}, {host::kResultIncomplete, 3, kStalledLines}},
       2},
      {"lost",
       [](board::BoardControl& board) { board.SkipNextFrame(); },
       {{host::kResultAborted}},
       1},
      {"lost twice",
       [](board::BoardControl& board) {
         board.SkipNextFrame();
         board.SkipNextFrame();
       },
       {{host::kResultAborted}, {host::kResultAborted}},
       0},
      {"lost, then a plain frame and a stall",
       [](board::BoardControl& board) {
         board.SkipNextFrame();
         board.PassNextFrame();
         board.StallNextFrame(kStalledLines);
       },
       {{host::kResultAborted}, {host::kResultOk, 2}, {host::kResultIncomplete, 3, kStalledLines}},
       1},
      {"lost, then a failed wait",
       [](board::BoardControl& board) {
         board.SkipNextFrame();
         board.FailNextFrameWait(kSdkNoCamera);
       },
       {{host::kResultAborted}, {host::kResultError}},
       0},
  };
  // A stall before the first line, a lost snap, then a frame that ends badly and one numbered as
  // that frame: the frame keeps its own bad result, and the snap numbered so costs its own request.
  const struct {
    const char* end;
    Plan plant;
    Outcome outcome;
    int shift;
  } badEnds[] = {
      {"a cut frame",
       [](board::BoardControl& board) { board.CutNextFrame(16); },
       {host::kResultIncomplete, 2, 16},
       0},
      {"a failed wait",
       [](board::BoardControl& board) { board.FailNextFrameWait(kSdkNoCamera); },
       {host::kResultError},
       -1},
      {"an error word",
       [](board::BoardControl& board) { board.EndNextFrameWith(999); },
       {host::kResultError},
       -1},
  };
  for (const auto& [end, plantEnd, outcome, shift] : badEnds) {
    cases.push_back(
        {std::string("a stall, a lost snap, ") + end + " and a snap numbered as that",
         [plantEnd](board::BoardControl& board) {
           board.StallNextFrame(0);
           board.SkipNextFrame();
           plantEnd(board);
           board.ShiftNextFrameId(-1);
         },
         {{host::kResultTimeout}, {host::kResultAborted}, outcome, {host::kResultAborted}},
         shift});
  }
  for (const int difference : {2, 3, 4, 5, -2, -3, -4, -5}) {
    cases.push_back(
        {"id off by " + std::to_string(difference),
         [difference](board::BoardControl& board) { board.ShiftNextFrameId(difference); },
         {{host::kResultAborted}},
         2});
  }
  // The second snap's request is delivered when an outcome carries its id: the first snap's, which
  // names it, while its own snap has ended as well.
  for (int first = 1; first <= 3; ++first) {
    for (int second = 1; second <= 3; ++second) {
      std::vector<Outcome> aborted(first == 1 ? 1 : 2, Outcome{host::kResultAborted});
      cases.push_back(
          {"ids " + std::to_string(first) + " and then " + std::to_string(second) + " ahead",
           [first, second](board::BoardControl& board) {
             board.ShiftNextFrameId(first);
             board.ShiftNextFrameId(second);
           },
           std::move(aborted), 2});
    }
  }
  for (int lost = 2; lost <= 5; ++lost) {
    cases.push_back({std::to_string(lost) + " lost",
                     [lost](board::BoardControl& board) {
                       for (int i = 0; i < lost; ++i) board.SkipNextFrame();
                     },
                     std::vector<Outcome>(lost, Outcome{host::kResultAborted}), 2 - lost});
  }
  // A whole frame after lost ones keeps its own request, though a stall follows it: the stall's
  // time-out tells nothing of the snaps that ended before it.
  const struct {
    const char* before;
    Plan plant;
    std::vector<Outcome> first;
  } beforeAStall[] = {
      {"3 lost",
       [](board::BoardControl& board) {
         for (int i = 0; i < 3; ++i) board.SkipNextFrame();
       },
       {kLostBeforeAStall, kLostBeforeAStall, kLostBeforeAStall}},
      {"a stall of 38 lines, one numbered one behind, 2 lost",
       [](board::BoardControl& board) {
         board.StallNextFrame(38);
         board.ShiftNextFrameId(-1);
         board.SkipNextFrame();
         board.SkipNextFrame();
       },
       {{host::kResultIncomplete, 2, 38}, kOwnOrAborted[1], kLostBeforeAStall, kLostBeforeAStall}},
      {"1 lost, a plain frame, 2 lost",
       [](board::BoardControl& board) {
         board.SkipNextFrame();
         board.PassNextFrame();
         board.SkipNextFrame();
         board.SkipNextFrame();
       },
       {kLostBeforeAStall, {host::kResultOk, 2}, kLostBeforeAStall, kLostBeforeAStall}},
      {"1 lost, a plain frame, 2 lost, a plain frame, 1 lost",
       [](board::BoardControl& board) {
         board.SkipNextFrame();
         board.PassNextFrame();
         board.SkipNextFrame();
         board.SkipNextFrame();
         board.PassNextFrame();
         board.SkipNextFrame();
       },
       {kLostBeforeAStall,
        {host::kResultOk, 2},
        kLostBeforeAStall,
        kLostBeforeAStall,
        {host::kResultOk, 3},
        kLostBeforeAStall}},
  };
  for (const auto& [before, plantBefore, firstBefore] : beforeAStall) {
    std::vector<Outcome> first = firstBefore;
    int shows = 2;
    for (const Outcome& outcome : first) shows += outcome.result != host::kResultAborted;
    first.push_back({host::kResultOk, shows});
    first.push_back({host::kResultTimeout});
    // Which requests wait and which look depends on how much of its time-out each has left.
    for (const int timeout_ms : {20, 100}) {
      cases.push_back({std::string(before) + ", a plain frame and a stall before the first line, " +
                           std::to_string(timeout_ms) + " ms",
                       [plantBefore](board::BoardControl& board) {
                         plantBefore(board);
                         board.PassNextFrame();
                         board.StallNextFrame(0);
                       },
                       first, shows + 1 - static_cast<int>(first.size()), timeout_ms});
    }
  }
  // A frame that ends badly with its own id, among misnumbered ones, keeps its bad result: the
  // misnumbered ones may cost their own requests, but never deliver it as whole.
  const struct {
    const char* end;
    Plan plant;
    Outcome outcome;
    bool showsPicture;
  } badOwnEnds[] = {
      {"an error word",
       [](board::BoardControl& board) { board.EndNextFrameWith(999); },
       {host::kResultError},
       false},
      {"a cut frame",
       [](board::BoardControl& board) { board.CutNextFrame(47); },
       {host::kResultIncomplete, kUnchecked, 47},
       true},
  };
  for (const auto& [end, plantEnd, outcome, showsPicture] : badOwnEnds) {
    for (const int behind : {1, 2}) {
      // One behind: a stall, one misnumbered, the bad end, two misnumbered. Two behind: a lost
      // snap as well, before the first misnumbered one.
      std::vector<Outcome> first = {{host::kResultTimeout}};
      if (behind == 2) first.push_back({host::kResultAborted});
      first.push_back(kOwnOrAborted[0]);
      Outcome bad = outcome;
      if (showsPicture) bad.shows = 3;
      first.push_back(bad);
      first.push_back(kOwnOrAborted[showsPicture ? 2 : 1]);
      first.push_back(kOwnOrAborted[showsPicture ? 3 : 2]);
      const int shows = showsPicture ? 6 : 5;
      cases.push_back({"a stall, " + std::string(behind == 2 ? "a lost snap, " : "") +
                           "one numbered " + std::to_string(behind) + " behind, " + end +
                           ", two numbered " + std::to_string(behind) + " behind",
                       [plantEnd, behind](board::BoardControl& board) {
                         board.StallNextFrame(0);
                         if (behind == 2) board.SkipNextFrame();
                         board.ShiftNextFrameId(-behind);
                         plantEnd(board);
                         board.ShiftNextFrameId(-behind);
                         board.ShiftNextFrameId(-behind);
                       },
                       first, shows - static_cast<int>(first.size()), 20});
    }
  }
  // A failed wait that reads as though nothing were queued, while later snaps are.
  cases.push_back(
      {"id one ahead, then a wait that fails as aborted",
       [](board::BoardControl& board) {
         board.ShiftNextFrameId(1);
         board.FailNextFrameWait(kSdkWaitAborted);
       },
       {kOwnOrAborted[0], {host::kResultError, kUnchecked, kHeight, host::kResultAborted}},
       1,
       20});
  // Each of these is the only story that the board can tell: a lost snap leaves the queue
  // silently only when a later one ends, a snap has one fault, and it ends once.
  const Outcome kAborted{host::kResultAborted};
  const Outcome kAbortedOrTimeout{host::kResultAborted, kUnchecked, kHeight, host::kResultTimeout};
  const Outcome kAny{.result = host::kResultOk, .any = true};
  const struct {
    const char* plan;
    std::vector<Outcome> first;
    int shift;
    int timeout_ms;
  } told[] = {
      // The time-out names the stalled snap, so the two before it have left, and a lost one
      // right before a stall would have been named by it.
      {"L,L,B1,S11",
       {kAbortedOrTimeout, kAbortedOrTimeout, kAborted, {host::kResultIncomplete, 3, 11}},
       0,
       300},
      {"L,L,B1,S4",
       {kAbortedOrTimeout, kAbortedOrTimeout, kAborted, {host::kResultIncomplete, 3, 4}},
       0,
       300},
      {"L,L,B1,D", {kAbortedOrTimeout, kAbortedOrTimeout, kAborted, {host::kResultTimeout}}, 0, 20},
      {"L,L,L,B1,S11",
       {kAbortedOrTimeout,
        kAbortedOrTimeout,
        kAbortedOrTimeout,
        kAborted,
        {host::kResultIncomplete, 3, 11}},
       -1,
       300},
      // A look right after the outcome with the request's id names the stalled snap, with or
      // without a fault before: the snap before it has left with no later one ended, so it was not
      // lost, and the outcome was its own, misnumbered, while the request's own was lost.
      {"L,B1,S11", {kAbortedOrTimeout, kAborted, {host::kResultIncomplete, 3, 11}}, 1, 300},
      {"L,B1,S4", {kAbortedOrTimeout, kAborted, {host::kResultIncomplete, 3, 4}}, 1, 300},
      {"C15,L,B1,S11",
       {{host::kResultIncomplete, 2, 15},
        kAbortedOrTimeout,
        kAborted,
        {host::kResultIncomplete, 4, 11}},
       1,
       300},
      {"P,W1,L,B1,S11",
       {{host::kResultOk, 2},
        {host::kResultError},
        kAbortedOrTimeout,
        kAborted,
        {host::kResultIncomplete, 4, 11}},
       0,
       300},
      // A snap ends once: an outcome with an earlier request's id, while no earlier snap may
      // still end, is a misnumbered one's, however many outcomes have been seen after it.
      {"B1,B1,B1", {kAborted, kAborted, kAborted}, 2, 20},
      {"B1,B1,B1,A1", {kAborted, kAborted, kAborted, kAborted}, 2, 20},
      // The late snap ends once: of the two outcomes with its id, the second is another's.
      {"D,B1,L,P,B2",
       {{host::kResultTimeout},
        kAborted,
        {host::kResultOk, 3, kHeight, host::kResultAborted},
        {host::kResultOk, 4},
        kAborted},
       1,
       20},
      // The late snap is the only one that may still end, once: no other outcome is taken for an
      // earlier snap's end, however many fewer faults that would leave for the snaps after it.
      {"P,P,D,P,P,B1,B1,B1,L,P,B2,P,B2,B1",
       {{host::kResultOk, 2},
        {host::kResultOk, 3},
        {host::kResultTimeout},
        {host::kResultOk, 5},
        {host::kResultOk, 6},
        kAny,
        kAny,
        kAny,
        kAbortedOrTimeout,
        kAny,
        kAny,
        {host::kResultOk, 12},
        kAny,
        kAny},
       1,
       20},
      // A failed wait is its own snap's: a request whose id no outcome carries is aborted.
      {"A6,A1,A4,F3,A3,B2,B6,B2",
       {kAny, kAborted, kAny, {host::kResultError}, kAny, kAny, kAny, kAny},
       1,
       20},
      {"B1,F100,B4,B1,B1,B2,B1",
       {kAborted, {host::kResultError}, kAny, kAny, kAny, kAny, kAny},
       1,
       20},
      // A cut, an error word and a failed wait carry their own snap's id.
      {"L,L,C15,B2", {kAborted, kAborted, {host::kResultIncomplete, 2, 15}, kAborted}, 0, 20},
      {"P,L,W1,B2,B1",
       {{host::kResultOk, 2}, kAborted, {host::kResultError}, kAborted, kAborted},
       0,
       20},
      {"A1,A3,F3,L", {kAborted, kAny, {host::kResultError}, kAbortedOrTimeout, kAny}, 0, 20},
      // A frame whose result word is the time-out code has ended: it is not a time-out.
      {"B1,B1,P,P,W55",
       {kAny, kAny, {host::kResultOk, 4}, {host::kResultOk, 5}, {host::kResultTimeout}},
       1,
       20},
  };
  for (const auto& [plan, first, shift, timeout_ms] : told) {
    cases.push_back({plan, [plan](board::BoardControl& board) { PlantAll(board, plan); }, first,
                     shift, timeout_ms});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    Open("OD0001");
    Set({{"System/RequestCount", std::to_string(kQueued).c_str()},
         {"Camera/ImageRequestTimeout_ms", std::to_string(c.timeout_ms).c_str()}});
    std::vector<board::Picture> pictures;
    for (int n = 0; n < kQueued + 4; ++n) {
      pictures.push_back(board::PaintPicture(4, 4, 8, [n](int, int) { return 10 * (n + 1); }));
    }
    Board().SetPictures(std::move(pictures));
    for (int n = 0; n < 2; ++n) EXPECT_EQ(Shown(Grab(), kHeight), n);

    c.plant(Board());
    for (int i = 0; i < kQueued; ++i) Device().Request();
    for (int i = 0; i < kQueued; ++i) {
      const host::Frame frame = NextFrame();
      const bool planted = i < std::ssize(c.first);
      const Outcome expected = planted ? c.first[i] : Outcome{host::kResultOk, i + c.shift};
      if (expected.any || frame.Result() == expected.orResult) continue;
      EXPECT_EQ(frame.Result(), expected.result) << "request " << i;
      if (expected.shows != kUnchecked) {
        EXPECT_EQ(Shown(frame, expected.lines), expected.shows) << "request " << i;
      }
      if (expected.result == host::kResultIncomplete) {
        EXPECT_DOUBLE_EQ(frame["Info/MissingData_pc"].Get<double>(),
                         100.0 * (kHeight - expected.lines) / kHeight);
      }
    }
    EXPECT_EQ(Board().QueuedSnaps(), 0);

    // Back in step with the board, each request waits for its own frame once at most.
    Board().RecordCalls({"WaitForSnap"});
    for (int i = 0; i < 4; ++i) Device().Request();
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(NextFrame().IsOk());
    ExpectInStep(Board().TakeCalls(), 4);
  }
}

// A look that finds nothing queued tells that every snap started by then has left the board, so
// no outcome that comes later is any of theirs. Two lost, one numbered one ahead and one two behind
// are all seen while deciding request 0, and the board has nothing queued after them; a cut frame
// and one more two behind come only then. The outcome with request 1's id, snap 3's, is not its
// own.
TEST_F(SnapOrder, WhatALookAtTheBoardToldIsKeptForLaterRequests) {
  PrepareQueued();
  PlantAll(Board(), "L,L,A1,B2,C144,B2");
  // The first wait takes effect once the four snaps have ended; request 0 then looks twice, and
  // request 1's first look waits until two more snaps have ended.
  Board().HoldWait();
  for (int i = 0; i < 4; ++i) Device().Request();
  ASSERT_TRUE(Board().WaitForHeldWait());
  ASSERT_TRUE(Board().WaitForSnaps(4));
  Board().HoldWait(2);
  Board().ReleaseWait();
  std::vector<host::Frame> frames;
  frames.push_back(NextFrame());
  ASSERT_TRUE(Board().WaitForHeldWait());
  for (int i = 0; i < 2; ++i) Device().Request();
  ASSERT_TRUE(Board().WaitForSnaps(2));
  Board().ReleaseWait();
  for (int i = 0; i < 4; ++i) Device().Request();

  for (int i = 1; i < 10; ++i) frames.push_back(NextFrame());
  // A lost snap's request is aborted; a misnumbered one's may be delivered with its own frame.
  const struct {
    host::RequestResult result;
    std::optional<host::RequestResult> orResult;
    int lines = kHeight;
  } expected[] = {{host::kResultAborted},
                  {host::kResultAborted},
                  {host::kResultAborted, host::kResultOk},
                  {host::kResultAborted, host::kResultOk},
                  {host::kResultIncomplete, {}, 144},
                  {host::kResultAborted, host::kResultOk}};
  for (int i = 0; i < 10; ++i) {
    const host::RequestResult result = frames[i].Result();
    const auto& [own, orOwn, lines] = i < std::ssize(expected) ? expected[i] : expected[2];
    if (i >= std::ssize(expected)) {
      EXPECT_EQ(ResultName(result), "OK") << "request " << i;
    } else if (result != orOwn) {
      EXPECT_EQ(ResultName(result), ResultName(own)) << "request " << i;
    }
    // The n-th picture is the n-th request's, as the two plain frames before showed the first two.
    if (frames[i].HasImage()) {
      EXPECT_EQ(Shown(frames[i], lines), i) << "request " << i;
    }
  }
  EXPECT_EQ(Board().QueuedSnaps(), 0);
}

// Two lost and three numbered one behind, all ended before request 0's first wait, which with the
// looks after it finds the board with nothing queued. The last snap that left ended with the last
// outcome, so the request of the one before it is not given that outcome, and the requests after
// come back in step.
TEST_F(SnapOrder, ALookThatFoundNothingQueuedLeavesCaptureInStep) {
  PrepareQueued();
  PlantAll(Board(), "L,L,B1,B1,B1");
  Board().HoldWait();
  for (int i = 0; i < 5; ++i) Device().Request();
  ASSERT_TRUE(Board().WaitForHeldWait());
  ASSERT_TRUE(Board().WaitForSnaps(5));
  // Plain snaps are queued and ended while the first look after those of request 0 waits.
  Board().HoldWait(3);
  Board().ReleaseWait();
  ASSERT_TRUE(Board().WaitForHeldWait());
  for (int i = 5; i < 11; ++i) Device().Request();
  ASSERT_TRUE(Board().WaitForSnaps(6));
  Board().ReleaseWait();
  std::vector<host::Frame> frames;
  for (int i = 0; i < 11; ++i) frames.push_back(NextFrame());
  // Request 0's snap was lost, and 3's and 4's are lost or misnumbered by any story with no more
  // faults; 1's and 2's are told as well by a story with fewer.
  for (const int i : {0, 3, 4}) {
    EXPECT_EQ(ResultName(frames[i].Result()), "Aborted") << "request " << i;
  }
  for (int i = 5; i < 11; ++i) {
    EXPECT_TRUE(frames[i].IsOk()) << "request " << i;
    EXPECT_EQ(Shown(frames[i], kHeight), i) << "request " << i;
  }
  EXPECT_EQ(Board().QueuedSnaps(), 0);
}

// Three ahead, two plain, a lost one and one whose wait fails with the code of a time-out. Request
// 0's looks end on a time-out that names the lost snap, still queued, so neither it nor any later
// snap had ended with the outcomes taken before; request 2's first look comes only once the failed
// snap has let the lost one leave, and names the failed one. The outcome with request 2's id is its
// own: the lost snap could not have brought it.
TEST_F(SnapOrder, WhatATimeOutToldIsKeptForLaterRequests) {
  PrepareQueued();
  PlantAll(Board(), "A3,P,P,L,F55");
  Board().HoldWait();
  for (int i = 0; i < 4; ++i) Device().Request();
  ASSERT_TRUE(Board().WaitForHeldWait());
  ASSERT_TRUE(Board().WaitForSnaps(4));
  // Request 0 waits and looks three times, request 1 looks once, and request 2's look is held.
  Board().HoldWait(4);
  Board().ReleaseWait();
  std::vector<host::Frame> frames;
  for (int i = 0; i < 2; ++i) frames.push_back(NextFrame());
  ASSERT_TRUE(Board().WaitForHeldWait());
  for (int i = 4; i < 8; ++i) Device().Request();
  ASSERT_TRUE(Board().WaitForSnaps(4));
  Board().ReleaseWait();
  for (int i = 2; i < 8; ++i) frames.push_back(NextFrame());

  if (!frames[0].IsOk()) {
    EXPECT_EQ(ResultName(frames[0].Result()), "Aborted") << "request 0";
  }
  EXPECT_THAT(ResultName(frames[3].Result()), testing::AnyOf("Aborted", "Timeout")) << "request 3";
  EXPECT_EQ(ResultName(frames[4].Result()), "Timeout") << "request 4";
  // The n-th picture is shown by the n-th snap that wrote one.
  for (const auto& [request, picture] : {std::pair{1, 3}, {2, 4}, {5, 5}, {6, 6}, {7, 7}}) {
    EXPECT_TRUE(frames[request].IsOk()) << "request " << request;
    EXPECT_EQ(Shown(frames[request], kHeight), picture) << "request " << request;
  }
  EXPECT_EQ(Board().QueuedSnaps(), 0);
}

// A camera that paces its frames, and an application that queues every request again as it comes
// back. A run of lost snaps, alone or before a stall, costs only its own requests; every whole
// frame is OK with its own picture, and capture stays in step with the board.
TEST_F(SnapOrder, LostRunsOfAPacedStreamCostOnlyTheirOwnRequests) {
  constexpr int kQueued = 16;
  constexpr int kPictures = 25;  // shown in turn: the n-th shows 10 * (n % 25 + 1)
  constexpr int kStalledLines = 11;
  constexpr int kStreamed = 48;  // each request three times
  struct Case {
    int lost;
    std::optional<int> stalledLines;  // a stall after the lost ones
    int requests;                     // kQueued: queued once and not again
    const char* before = "";          // a late, cut or failed frame before the lost ones
    bool paced = true;                // else free-running: each frame ends as it is queued
  };
  constexpr int kCutLines = 10;
  std::vector<Case> cases = {{2, {}, kStreamed}, {3, {}, kStreamed}, {4, {}, kStreamed},
                             {5, {}, kStreamed}, {3, 0, kStreamed},  {2, kStalledLines, kStreamed},
                             {3, {}, kQueued}};
  // However many are lost, they are not taken for whole frames numbered that far ahead.
  for (int lost = 2; lost <= 9; ++lost) {
    for (const char* before : {"D", "F100"}) cases.push_back({lost, {}, kStreamed, before});
    if (lost >= 7) {
      for (const char* before : {"C10", "W999"}) cases.push_back({lost, {}, kStreamed, before});
      for (const char* before : {"C10", "F100", "W999"}) {
        cases.push_back({lost, {}, kStreamed, before, false});
      }
    }
  }
  for (const auto& [lost, stalledLines, requests, before, paced] : cases) {
    SCOPED_TRACE(std::string(*before ? before + std::string(", then ") : "") +
                 std::to_string(lost) + " lost" +
                 (stalledLines ? ", then a stall of " + std::to_string(*stalledLines) + " lines"
                               : std::string()) +
                 (requests == kQueued ? ", queued once" : ", streaming") +
                 (paced ? "" : ", free-running"));
    Open("OD0001");
    Set({{"System/RequestCount", std::to_string(kQueued).c_str()},
         {"Camera/TriggerMode", paced ? "Periodically(SW)" : "Off"},
         {"Camera/SoftwareTriggerPeriod_ms", "10"},
         {"Camera/ImageRequestTimeout_ms", "500"}});
    std::vector<board::Picture> pictures;
    for (int n = 0; n < kPictures; ++n) {
      pictures.push_back(board::PaintPicture(4, 4, 8, [n](int, int) { return 10 * (n + 1); }));
    }
    Board().SetPictures(std::move(pictures));
    for (int n = 0; n < 2; ++n) EXPECT_EQ(Shown(Grab(), kHeight), n);

    PlantAll(Board(), before);
    for (int i = 0; i < lost; ++i) Board().SkipNextFrame();
    if (stalledLines) Board().StallNextFrame(*stalledLines);
    // Each request's result and the picture it shows, as a text, so that a row's failure shows
    // them all at once.
    std::vector<std::string> expected;
    int shown = 2;  // pictures shown so far
    const std::string_view first(before);
    if (first == "D") {
      expected.push_back("Timeout");
      ++shown;  // its frame ends as the abort comes
    } else if (first == "C10") {
      expected.push_back("Incomplete " + std::to_string(shown++));
    } else if (!first.empty()) {
      expected.push_back("Error");
    }
    const int faulty = static_cast<int>(expected.size());
    for (int i = faulty; i < requests; ++i) {
      if (i < faulty + lost) {
        // The wait for a lost snap may run out on the stall behind it.
        expected.push_back(stalledLines ? "Aborted or Timeout" : "Aborted");
      } else if (i == faulty + lost && stalledLines == 0) {
        expected.push_back("Timeout");
      } else if (i == faulty + lost && stalledLines) {
        expected.push_back("Incomplete " + std::to_string(shown++ % kPictures));
      } else {
        expected.push_back("OK " + std::to_string(shown++ % kPictures));
      }
    }
    std::vector<std::string> results;
    std::deque<int> queued;
    for (int i = 0; i < kQueued; ++i) queued.push_back(Device().Request());
    for (int i = 0; i < requests; ++i) {
      {
        const host::Frame frame = NextFrame();
        EXPECT_EQ(frame.RequestNumber(), queued.front()) << "request " << i;
        queued.pop_front();
        std::string result = ResultName(frame.Result());
        if (expected[i] == "Aborted or Timeout" &&
            (frame.Result() == host::kResultAborted || frame.Result() == host::kResultTimeout)) {
          result = expected[i];
        } else if (frame.Result() == host::kResultIncomplete) {
          const int lines = i < faulty ? kCutLines : stalledLines.value_or(kHeight);
          result = "Incomplete " + std::to_string(Shown(frame, lines));
        } else if (frame.HasImage()) {
          result += " " + std::to_string(Shown(frame, kHeight));
        }
        results.push_back(result);
      }
      if (i + kQueued < requests) queued.push_back(Device().Request());
    }
    const auto lines = [](const std::vector<std::string>& texts) {
      std::string all;
      for (int i = 0; i < std::ssize(texts); ++i) {
        all += "request " + std::to_string(i) + ": " + texts[i] + "\n";
      }
      return all;
    };
    EXPECT_EQ(lines(results), lines(expected));
    EXPECT_EQ(Board().QueuedSnaps(), 0);

    Board().RecordCalls({"WaitForSnap"});
    for (int i = 0; i < 4; ++i) Device().Request();
    for (int i = 0; i < 4; ++i) {
      const host::Frame frame = NextFrame();
      EXPECT_TRUE(frame.IsOk()) << "request " << requests + i;
      EXPECT_EQ(Shown(frame, kHeight), shown++ % kPictures) << "request " << requests + i;
    }
    ExpectInStep(Board().TakeCalls(), 4);
  }
}

// Several application threads request and collect frames while stalls, cuts, lost snaps, failed
// waits, frames that end too late and misnumbered snaps, alone or two in a row, strike one snap in
// five. Each picture is shown by one snap only, so a frame that holds one tells which snap it came
// from, and so which result it must have; the results without a picture must add up to the snaps
// that had none, and to no more than those and the misnumbered ones.
TEST_F(SnapOrder, EachFaultIsReportedOnItsOwnRequestUnderThreads) {
  constexpr int kPlanned = 600;
  constexpr int kExtra = 60;  // plain snaps after the plan, so that every fault is taken
  constexpr int kThreads = 3;
  constexpr int kStalledLines = 7;
  constexpr int kCutLines = 13;
  // In the order of `plant` below.
  enum Fault {
    kPlain,
    kStall,
    kStallAtOnce,
    kCut,
    kLost,
    kNoCamera,
    kWaitTimesOut,
    kLate,
    kAhead,       // 2 to 5
    kTwoAhead,    // this snap and the next, each 1 to 3
    kMisnumbered  // as planted
  };

  std::mt19937 random(21);
  std::vector<Fault> plan(kPlanned, kPlain);
  std::vector<int> ahead(kPlanned, 0);
  for (int i = 0; i < kPlanned; ++i) {
    if (random() % 5 != 0) continue;
    const auto fault = static_cast<Fault>(1 + random() % kTwoAhead);
    if (fault == kAhead) {
      plan[i] = kMisnumbered;
      ahead[i] = 2 + static_cast<int>(random() % 4);
    } else if (fault == kTwoAhead) {
      for (const int n : {i, std::min(i + 1, kPlanned - 1)}) {
        plan[n] = kMisnumbered;
        ahead[n] = 1 + static_cast<int>(random() % 3);
      }
      ++i;
    } else {
      plan[i] = fault;
    }
  }
  // A misnumbered snap next to a lost one tells the board's ids the same as other faults do.
  for (int i = 1; i < kPlanned; ++i) {
    if (plan[i] == kLost && plan[i - 1] == kMisnumbered) plan[i] = kPlain;
    if (plan[i] == kMisnumbered && plan[i - 1] == kLost) plan[i - 1] = kPlain;
  }
  // The snaps that show a picture, in the order of the pictures. A late one's request has timed
  // out before; a misnumbered one's request is aborted, unless an outcome names it.
  std::vector<Fault> shown;
  for (const Fault fault : plan) {
    if (fault == kPlain || fault == kStall || fault == kCut || fault == kLate ||
        fault == kMisnumbered)
      shown.push_back(fault);
  }
  shown.resize(shown.size() + kExtra + kThreads, kPlain);  // each thread may request once more

  Open("OD0001");
  Set({{"System/RequestCount", "8"}, {"Camera/ImageRequestTimeout_ms", "10"}});
  std::vector<board::Picture> pictures;
  for (int n = 0; n < std::ssize(shown); ++n) {
    // Never 0, so that an untouched buffer shows none.
    pictures.push_back(board::PaintPicture(
        4, 4, 8, [n](int x, int) { return x % 2 ? n % 250 + 1 : n / 250 + 1; }));
  }
  Board().SetPictures(std::move(pictures));
  const auto pictureIn = [](const host::Frame& frame, int line) {
    return (SampleAt(frame, 0, line) - 1) * 250 + SampleAt(frame, 1, line) - 1;
  };
  board::BoardControl& board = Board();
  const std::function<void()> plant[] = {
      [&] { board.PassNextFrame(); },
      [&] { board.StallNextFrame(kStalledLines); },
      [&] { board.StallNextFrame(0); },
      [&] { board.CutNextFrame(kCutLines); },
      [&] { board.SkipNextFrame(); },
      [&] { board.FailNextFrameWait(kSdkNoCamera); },
      [&] { board.FailNextFrameWait(kSdkTimeout); },
      [&] { board.DelayNextFrame(); },
  };
  for (int i = 0; i < kPlanned; ++i) {
    if (plan[i] == kMisnumbered) {
      board.ShiftNextFrameId(ahead[i]);
    } else {
      plant[plan[i]]();
    }
  }

  std::mutex mutex;
  std::map<host::RequestResult, int> results;  // of the frames without a picture
  std::vector<int> seen(shown.size());
  std::atomic<int> requested = 0;
  std::atomic<int> collected = 0;
  const auto collect = [&](std::chrono::milliseconds timeout) {
    const std::optional<host::Frame> frame = Device().Wait(timeout);
    if (!frame) return false;
    const std::lock_guard lock(mutex);
    if (!frame->HasImage()) {
      ++results[frame->Result()];
      return true;
    }
    const bool whole = frame->IsOk();
    const int lines =
        whole ? kHeight
              : kHeight - static_cast<int>(std::lround(
                              (*frame)["Info/MissingData_pc"].Get<double>() * kHeight / 100));
    const int picture = pictureIn(*frame, 0);
    EXPECT_EQ(pictureIn(*frame, lines - 1), picture) << "a frame of two pictures";
    if (picture < 0 || picture >= std::ssize(shown)) {
      ADD_FAILURE() << "picture " << picture << " was never shown";
      return true;
    }
    EXPECT_EQ(++seen[picture], 1) << "picture " << picture << " twice";
    const Fault fault = shown[picture];
    const bool wholeFrame = fault == kPlain || fault == kMisnumbered;
    EXPECT_EQ(frame->Result(), wholeFrame ? host::kResultOk : host::kResultIncomplete)
        << "picture " << picture;
    if (!whole) {
      EXPECT_EQ(lines, fault == kStall ? kStalledLines : kCutLines) << "picture " << picture;
    }
    return true;
  };
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        while (requested < kPlanned + kExtra) {
          if (Device().TryRequest()) ++requested;
          if (collect(std::chrono::milliseconds(1))) ++collected;
        }
        // Any thread may collect any request.
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (collected < requested) {
          if (collect(std::chrono::milliseconds(10))) ++collected;
          if (std::chrono::steady_clock::now() > deadline) return ADD_FAILURE() << "lost";
        }
      });
    }
  }
  const auto planned = [&](Fault fault) { return std::ranges::count(plan, fault); };
  EXPECT_EQ(results[host::kResultError], planned(kNoCamera));
  const auto withoutPicture =
      planned(kStallAtOnce) + planned(kLost) + planned(kWaitTimesOut) + planned(kLate);
  EXPECT_GE(results[host::kResultTimeout] + results[host::kResultAborted], withoutPicture);
  EXPECT_LE(results[host::kResultTimeout] + results[host::kResultAborted],
            withoutPicture + planned(kMisnumbered));
  EXPECT_EQ(results[host::kResultOk] + results[host::kResultIncomplete], 0);
  EXPECT_EQ(std::ranges::count(seen, 1) + results[host::kResultError] +
                results[host::kResultTimeout] + results[host::kResultAborted],
            requested);
}

}  // namespace
}  // namespace qx::test
