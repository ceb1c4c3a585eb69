/*
 * Gives tests a handle on one simulated board and passes their requests on to the part concerned:
 * camera, snaps, clock or call record. The handle shares ownership of the board, so it keeps
 * working on the same one after the rack is replaced. Faults for frames are planned ahead, one per
 * frame, and so have to be added before the frame starts.
 */
#include "board/control.h"

#include <stdexcept>
#include <utility>

#include "board/board.h"
#include "board/rack.h"

namespace qx::board {

BoardControl::BoardControl(std::string_view serial) : board_(FindBoard(serial)) {
  // The other methods use board_ unchecked; this throw is what guarantees them a board.
  if (!board_) throw std::out_of_range("the rack has no board " + std::string(serial));
}

BoardControl::BoardControl(int index) : board_(FindBoard(index)) {
  if (!board_) throw std::out_of_range("the rack has no board " + std::to_string(index));
}

void BoardControl::SetPicture(Picture picture, int input) {
  SetPictures({std::move(picture)}, input);
}

void BoardControl::SetPictures(std::vector<Picture> pictures, int input) {
  // Takes the same lock as a delivery, so pictures never change halfway through one.
  board_->camera.SupplyPictures(std::move(pictures), input);
}

void BoardControl::DriveEdge(SdkEdge edge) { board_->snaps.DriveEdge(edge); }

// Replaces the whole word: 1 followed by 2 leaves 2, not 3.
void BoardControl::SetInputs(std::uint32_t bits) { board_->inputs = bits; }

void BoardControl::ScanLines(int lines) {
  const SdkEdge start = Settings().trigger.edge;
  // Must come before the start edge, as a fault applies to a frame that starts later.
  // ScanLines(100) with a rising start edge plans a stall after 100 lines, then drives a rising
  // and a falling edge.
  StallNextFrame(lines);
  DriveEdge(start);
  DriveEdge(start == SdkEdge::kRising ? SdkEdge::kFalling : SdkEdge::kRising);
}

void BoardControl::HoldClock(std::uint64_t microseconds, std::uint64_t step) {
  board_->clock.Hold(microseconds, step);
}

// An empty fault still uses up one frame's place in the plan. Two of these calls and then
// CutNextFrame(10) cut the third frame.
void BoardControl::PassNextFrame() { board_->snaps.AddFault({}); }

void BoardControl::CutNextFrame(int lines) { board_->snaps.AddFault({FrameFault::kCut, lines}); }

void BoardControl::StallNextFrame(int lines) {
  board_->snaps.AddFault({FrameFault::kStall, lines});
}

void BoardControl::DelayNextFrame() { board_->snaps.AddFault({FrameFault::kLate}); }

void BoardControl::SkipNextFrame() { board_->snaps.AddFault({FrameFault::kLost}); }

void BoardControl::ShiftNextFrameId(int difference) {
  board_->snaps.AddFault({FrameFault::kWrongId, difference});
}

void BoardControl::EndNextFrameWith(int resultWord) {
  board_->snaps.AddFault({FrameFault::kResultWord, resultWord});
}

void BoardControl::FailNextFrameWait(int waitCode) {
  board_->snaps.AddFault({FrameFault::kWaitCode, waitCode});
}

// The code and text travel together as one failure, which is planned for `times` calls of the
// operation.
void BoardControl::FailNextCall(std::string operation, int code, std::string text, int times) {
  board_->calls.PlanFailure(std::move(operation), {code, std::move(text)}, times);
}

void BoardControl::FailNextOpen(OpenFault fault) { board_->PlanOpenFault(std::move(fault)); }

void BoardControl::SendLogMessage(const std::string& message) { board_->Log(message); }

bool BoardControl::WaitForSnaps(int count, int timeoutMs) {
  return board_->snaps.WaitForCount(count, timeoutMs);
}

bool BoardControl::WaitForEventListener(int timeoutMs) {
  return board_->snaps.WaitForListener(timeoutMs);
}

// Call this before the wait in question begins. WaitForHeldWait then tells when a thread has
// arrived there, and ReleaseWait lets it go on.
void BoardControl::HoldWait(int passing) { board_->snaps.HoldWait(passing); }

bool BoardControl::WaitForHeldWait(int timeoutMs) {
  return board_->snaps.WaitForHeldWait(timeoutMs);
}

void BoardControl::ReleaseWait() { board_->snaps.ReleaseWait(); }

bool BoardControl::IsOpen() const { return board_->IsClaimed(); }

int BoardControl::QueuedSnaps() const { return board_->snaps.Count(); }

// Returns a copy, so settings fetched earlier do not follow what the driver programs later.
BoardSettings BoardControl::Settings() const { return *board_->Settings(); }

void BoardControl::RecordCalls(std::vector<std::string> operations) {
  board_->calls.Record(std::move(operations));
}

std::vector<std::string> BoardControl::TakeCalls() { return board_->calls.Take(); }

std::vector<RecordedCall> BoardControl::TakeRecord() { return board_->calls.TakeRecord(); }

}  // namespace qx::board
