// One simulated board: what exists whether or not a device is open on it. Any thread may call.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "board/board_clock.h"
#include "board/board_models.h"
#include "board/board_settings.h"
#include "board/call_monitor.h"
#include "board/camera/camera.h"
#include "board/control.h"
#include "board/environment.h"
#include "board/locked.h"
#include "board/sdk/init_table.h"
#include "board/snap_queue.h"
#include "board/user_eeprom.h"

namespace qx::board {

class Board {
 public:
  explicit Board(const BoardSpec& spec) : spec(spec) {}

  const BoardSpec spec;
  const BoardModel model = ModelOf(spec.type);

  // Each of these has its own lock.
  UserEeprom eeprom{spec.serial};
  BoardClock clock;
  Camera camera;
  SnapQueue snaps{camera, clock};
  CallMonitor calls;
  std::atomic<std::uint32_t> inputs = 0;

  // This lock comes before those of the parts above.
  Locked<BoardSettings> Settings() { return {mutex_, settings_}; }

  // Initialises the board for the one device that may capture. Throws a BoardError when it has one.
  void Claim(const InitTable& table, Environment environment);
  void Release();
  bool IsClaimed();

  void Log(const std::string& message);

  void PlanOpenFault(OpenFault fault);
  std::optional<OpenFault> TakeOpenFault();

 private:
  std::mutex mutex_;
  BoardSettings settings_;
  bool claimed_ = false;
  LogDevice logDevice_;
  std::optional<OpenFault> openFault_;
};

}  // namespace qx::board
