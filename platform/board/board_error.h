// A failure inside the board library. The exports turn it into an error word and text.
#pragma once

#include <stdexcept>
#include <string>

#include "qx/board_codes.h"

namespace qx::board {

class BoardError : public std::runtime_error {
 public:
  BoardError(SdkResult code, const std::string& text) : std::runtime_error(text), code_(code) {}

  SdkResult Code() const { return code_; }

 private:
  SdkResult code_;
};

}  // namespace qx::board
