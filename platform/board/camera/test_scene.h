// What a camera sees unless it is given a picture: a panorama that it pans across.
#pragma once

#include <memory>

#include "board/camera/picture.h"

namespace qx::board {

// Pixels per frame. Even, so that the pan keeps a mosaic's parity.
inline constexpr int kTestScenePan = 8;

// Painted on first use. Its left and right edges join without a seam.
std::shared_ptr<const Picture> TestScene();

}  // namespace qx::board
