/*
 * Keeps the boards of the process in one list behind one mutex and finds them by index or serial.
 * Access goes through Rack(), whose result holds the mutex for as long as it lives. Lookups return
 * shared pointers, so a board that a caller still holds survives its replacement by DefineRack.
 */
#include "board/rack.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "board/board.h"
#include "board/board_models.h"
#include "board/control.h"

namespace qx::board {
namespace {

using Boards = std::vector<std::shared_ptr<Board>>;

Boards Build(const std::vector<BoardSpec>& specs) {
  Boards boards;
  for (const BoardSpec& spec : specs) boards.push_back(std::make_shared<Board>(spec));
  return boards;
}

Locked<Boards> Rack() {
  static std::mutex mutex;
  // Built on the first call, whichever function makes it.
  static Boards boards = Build(StandardRack());
  return {mutex, boards};
}

}  // namespace

std::vector<BoardSpec> StandardRack() {
  std::vector<BoardSpec> specs;
  for (const BoardModel& model : kBoardModels) specs.push_back({model.serial, model.type});
  return specs;
}

// The right side is evaluated first, so the new boards are built before the lock is taken.
void DefineRack(const std::vector<BoardSpec>& boards) { *Rack() = Build(boards); }

int BoardCount() { return static_cast<int>(Rack()->size()); }

std::shared_ptr<Board> FindBoard(int index) {
  const auto rack = Rack();
  return index >= 0 && index < std::ssize(*rack) ? (*rack)[index] : nullptr;
}

std::shared_ptr<Board> FindBoard(std::string_view serial) {
  const auto rack = Rack();
  const auto found =
      std::ranges::find_if(*rack, [&](const auto& board) { return board->spec.serial == serial; });
  return found != rack->end() ? *found : nullptr;
}

}  // namespace qx::board
