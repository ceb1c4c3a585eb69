// The boards of this process. Any thread may call; control.h has the calls that replace them.
#pragma once

#include <memory>
#include <string_view>

namespace qx::board {

class Board;

int BoardCount();

// Null when there is no such board.
std::shared_ptr<Board> FindBoard(int index);
std::shared_ptr<Board> FindBoard(std::string_view serial);

}  // namespace qx::board
