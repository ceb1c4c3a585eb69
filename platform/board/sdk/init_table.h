// The text commands with which a device is opened.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qx/board_sdk.h"

namespace qx::board {

struct LogDevice {
  SdkLogCallback* callback = nullptr;
  void* context = nullptr;
};

struct InitTable {
  std::vector<std::string> lines;
  LogDevice logDevice;
  int boardIndex = 0;
  std::uint32_t frameBufferSize = 0;

  // Both throw a BoardError that quotes the line they do not understand.
  static InitTable Parse(const char* const* lines);
  void Interpret(std::string_view line);
};

}  // namespace qx::board
