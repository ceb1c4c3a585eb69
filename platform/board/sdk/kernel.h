// The named functions and node properties of a board's kernel. Any thread may call.
#pragma once

#include <cstdarg>
#include <string_view>

#include "board/board.h"

namespace qx::board {

// Both return 0, the code of a planned failure, or a negative value for what the kernel does not
// know.
int CallKernel(Board& board, std::string_view signature, va_list arguments);
int ReadNodeProperty(Board& board, const char* node, const char* property, int& value);

}  // namespace qx::board
