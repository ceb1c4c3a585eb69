// The words with which a board is opened through the SDK.
#pragma once

#include <string>

#include "runtime/text.h"

namespace qx {

inline constexpr char kSdkInitFunction[] = "okranLibInit";

// An init table starts with the section, selects a board, and ends by initialising it.
inline constexpr char kInitTableSection[] = "[OKRAN]";
inline constexpr char kInitTableEnd[] = "InitBoard";
inline std::string SelectBoardLine(int boardIndex) {
  return sprintfToString("SelBoard %d", boardIndex);
}

}  // namespace qx
