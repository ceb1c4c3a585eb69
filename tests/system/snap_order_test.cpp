// Frames that come in another order than their requests: each costs only the requests it concerns,
// and every request delivered holds its own snap's picture.

#include <functional>

#include "system/system_test.h"

namespace qx::test {
namespace {

constexpr int kRequests = 6;
constexpr int kFirstShade = 10;  // the n-th frame the camera delivers shows this + n
constexpr int kWidth = 248;
constexpr int kHeight = 250;
constexpr int kUnchecked = -1;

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
};

TEST_F(SnapOrder, OneMisnumberedOrLateSnapCostsOnlyTheRequestsItConcerns) {
  const struct {
    const char* fault;
    std::function<void()> plant;
    int timeout_ms;
    host::RequestResult firstResult;  // all later requests are OK
    int checkedFrom;                  // request n holds the n-th frame delivered
  } cases[] = {
      // Taken for a lost frame: request 1 gets the frame that came, as its id says, though that
      // lies in request 0's buffer.
      {"id one ahead", [&] { Board().ShiftNextFrameId(1); }, 2000, host::kResultAborted, 2},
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

}  // namespace
}  // namespace qx::test
