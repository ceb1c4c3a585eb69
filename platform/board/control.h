// The far side of the simulated boards, for tests and benchmarks: the rack, what the cameras see,
// the signals on the connectors, faults, and what the driver has programmed.
//
// A program that links qx_board shares the library with the driver that loads it. Any thread may
// call, before, while and after a board is open.
//
//   board::FreshRack rack;
//   board::BoardControl board("OD0001");
//   board.SetPicture(board::PaintPicture(64, 64, 12, [](int x, int y) { return 64 * y + x; }));
//   board.RecordCalls({"SetCameraTaps"});
//   ... capture ...
//   EXPECT_THAT(board.TakeCalls(), ElementsAre(board::CallText("SetCameraTaps", 0x110)));
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/board_settings.h"
#include "board/call_text.h"
#include "board/camera/picture.h"
#include "qx/board_sdk.h"
#include "qx/export.h"

namespace qx::board {

class Board;

struct BoardSpec {
  std::string serial;
  BoardType type{};  // any number: BoardType{213}
};

// Replaces all boards by new ones. Open devices and controls keep the old ones.
QX_EXPORT void DefineRack(const std::vector<BoardSpec>& boards);
QX_EXPORT std::vector<BoardSpec> StandardRack();

// New boards for as long as it lives, and new standard ones afterwards. Nothing else needs putting
// back: EEPROMs live below QX_HOME, and the environment is read at each open.
class FreshRack {
 public:
  explicit FreshRack(const std::vector<BoardSpec>& boards = StandardRack()) { DefineRack(boards); }
  FreshRack(const FreshRack&) = delete;
  FreshRack& operator=(const FreshRack&) = delete;
  ~FreshRack() { DefineRack(StandardRack()); }
};

// The outcome of an open call. It succeeds all the same when it returns a device whose error word
// lacks kSdkErrorIsFatal.
struct OpenFault {
  int code = kSdkOk;
  bool returnsDevice = false;
  std::uint16_t errorWord = 0;
  std::optional<std::string> errorText;
};

class QX_EXPORT BoardControl {
 public:
  static constexpr int kPatienceMs = 30000;

  // Throw std::out_of_range when the rack has no such board.
  explicit BoardControl(std::string_view serial);
  explicit BoardControl(int index);

  // The cameras. Pictures set here outrank QX_BOARD_PICTURE and are shown in turn; input 0 stands
  // for all video inputs (counted from 1) that have none of their own.
  void SetPicture(Picture picture, int input = 0);
  void SetPictures(std::vector<Picture> pictures, int input = 0);

  // The connectors. An edge that finds no snap queued is lost: see WaitForSnaps.
  void DriveEdge(SdkEdge edge);
  void SetInputs(std::uint32_t bits);
  // In start/stop mode: the start edge, so many lines, the stop edge. (A start edge alone fills the
  // buffer at once.)
  void ScanLines(int lines);

  // Stops the clock at this value; every read of a clock register then moves it on by `step`.
  void HoldClock(std::uint64_t microseconds, std::uint64_t step = 0);

  // Frames. Each call describes one more of those that start from now on. A free-running snap
  // starts as it is queued, so call before the request is made.
  void PassNextFrame();            // nothing is wrong with it
  void CutNextFrame(int lines);    // ends as kSdkImageIncomplete
  void StallNextFrame(int lines);  // never ends, unless by a stop edge or an abort
  // Outlasts the wait for it, and ends as the abort after that wait's time-out comes: too late to
  // be stopped, so the next wait gets it.
  void DelayNextFrame();
  void SkipNextFrame();  // no result carries its id
  void ShiftNextFrameId(int difference);
  void EndNextFrameWith(int resultWord);  // and no lines
  void FailNextFrameWait(int waitCode);

  // Calls, by the names in the call record. Those with a result code (AbortSnap, the kernel's,
  // qxGetUserE2PromData) return `code`; the others make it their device's error word. Only an
  // abort, a wait and a mere warning still take effect. Opening and closing are only recorded:
  // FailNextOpen plans what an open does.
  void FailNextCall(std::string operation, int code, std::string text = {}, int times = 1);
  void FailNextOpen(OpenFault fault);
  void SendLogMessage(const std::string& message);  // to the open device's log callback

  // False when it has not happened in time.
  [[nodiscard]] bool WaitForSnaps(int count, int timeoutMs = kPatienceMs);  // at least so many
  [[nodiscard]] bool WaitForEventListener(int timeoutMs = kPatienceMs);
  // Lets `passing` more waits for a snap take effect, and holds the next one before it does until
  // ReleaseWait. Meanwhile snaps are queued, start and end as without it.
  void HoldWait(int passing = 0);
  [[nodiscard]] bool WaitForHeldWait(int timeoutMs = kPatienceMs);
  void ReleaseWait();

  bool IsOpen() const;             // for capturing
  int QueuedSnaps() const;         // neither delivered nor aborted
  BoardSettings Settings() const;  // they outlast the close

  // Starts an empty record of these operations; of all, when none is named. A device operation or
  // export goes by its name, a kernel function by what stands before its '@':
  //   "SetGain(1, 2048)", "SetPulseSequence(0, 69, {50, 100})", "SetPropS(NGrab, GbLineMode, 1)"
  void RecordCalls(std::vector<std::string> operations = {});
  // Those since the record was started or last taken, up to the latest 10,000.
  std::vector<std::string> TakeCalls();
  // The same, with what each wait for a snap returned and when each wait and abort took effect
  // among the snaps queued: "WaitForSnap(20)" and the information it gave.
  std::vector<RecordedCall> TakeRecord();

 private:
  std::shared_ptr<Board> board_;
};

}  // namespace qx::board
