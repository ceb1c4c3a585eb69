/*
 * Gives the board to one device at a time. Claim starts from fresh settings and connects camera,
 * snaps and log device; Release aborts the snaps and disconnects the rest, but leaves the
 * settings. One mutex guards it all.
 */
#include "board/board.h"

#include <utility>

#include "board/board_error.h"

namespace qx::board {

void Board::Claim(const InitTable& table, Environment environment) {
  const std::scoped_lock lock(mutex_);
  // Comes first, so that a refused claim leaves the holder's state untouched.
  if (claimed_) throw BoardError(kSdkBoardInUse, "board " + spec.serial + " is in use");
  settings_ = {.initTable = table.lines};
  camera.Connect(std::move(environment.pictures), environment.mosaic);
  snaps.Restart(environment.frameRate);
  logDevice_ = table.logDevice;
  claimed_ = true;
}

void Board::Release() {
  const std::scoped_lock lock(mutex_);
  snaps.Abort(SdkAbortMode::kAll);
  camera.Connect({}, bmpUndefined);
  logDevice_ = {};
  claimed_ = false;
}

bool Board::IsClaimed() {
  const std::scoped_lock lock(mutex_);
  return claimed_;
}

// Under the lock, so that no message is on its way when the device closes.
void Board::Log(const std::string& message) {
  const std::scoped_lock lock(mutex_);
  // The callback must not call what takes this lock again, as the mutex is not recursive.
  if (logDevice_.callback) logDevice_.callback(logDevice_.context, message.c_str());
}

void Board::PlanOpenFault(OpenFault fault) {
  const std::scoped_lock lock(mutex_);
  openFault_ = std::move(fault);
}

std::optional<OpenFault> Board::TakeOpenFault() {
  const std::scoped_lock lock(mutex_);
  // Emptied here, so a planned fault is handed out once.
  return std::exchange(openFault_, std::nullopt);
}

}  // namespace qx::board
