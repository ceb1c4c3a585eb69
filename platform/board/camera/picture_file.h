// Reads binary PGM and PPM pictures.
#pragma once

#include <string_view>
#include <vector>

#include "board/camera/picture.h"

namespace qx::board {

// Every picture in a file's contents; at least one. Throws a BoardError that says what is wrong.
std::vector<Picture> ParsePictures(std::string_view contents);

}  // namespace qx::board
