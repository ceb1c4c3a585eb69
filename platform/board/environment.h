// The QX_BOARD_... environment variables. One that is empty counts as not set.
#pragma once

#include <cstdint>
#include <vector>

#include "board/camera/picture.h"
#include "qx/pixel_format.h"

namespace qx::board {

struct Environment {
  std::vector<Picture> pictures;
  TBayerMosaicParity mosaic = bmpUndefined;
  double frameRate = 0;
};

// Checks all variables. Throws a BoardError that names the bad one and says what is wrong.
Environment ReadEnvironment();

// In bytes. A bad value gives the default: the boards are still listed, and opening one tells why
// it cannot be used.
std::uint32_t CaptureMemoryPerBoard();

}  // namespace qx::board
