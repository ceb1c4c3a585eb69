// A picture converted once into the bytes that a board stores, so that a frame is only a copy.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "board/camera/picture.h"
#include "qx/image_view.h"
#include "qx/pixel_format.h"

namespace qx::board {

// Gain words for red, green and blue.
using Gains = std::array<std::uint16_t, 3>;

enum class Encoding { kGrey8, kGrey16, kBgr, kBgrx, kUyvy, kPlaneU, kPlaneV };

// The smallest run of pixels that an encoding stores, and its size.
struct PixelGroup {
  int pixels;
  int bytes;
};

constexpr PixelGroup GroupOf(Encoding encoding) {
  constexpr PixelGroup kGroups[] = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 4}, {2, 1}, {2, 1}};
  return kGroups[static_cast<int>(encoding)];
}

// A last pixel without a partner gets its part of a group.
constexpr int LineBytes(Encoding encoding, int width) {
  return width * GroupOf(encoding).bytes / GroupOf(encoding).pixels;
}

// All that decides the bytes, apart from the picture.
struct Recipe {
  Encoding encoding;
  int depth;  // of the camera
  Gains gains;
  TBayerMosaicParity mosaic;
  int firstColumn;  // where the first group starts: 1 pairs up pixels for a window at an odd column

  bool operator==(const Recipe&) const = default;
};

class Rendition {
 public:
  Rendition(const Picture& picture, const Recipe& recipe);

  const Recipe& GetRecipe() const { return recipe_; }

  // Fills `target` from (x, y) on; the picture repeats in both directions.
  void CopyWindow(std::int64_t x, std::int64_t y, ImageView<std::byte> target) const;

 private:
  Recipe recipe_;
  int groupsPerLine_;
  int height_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace qx::board
