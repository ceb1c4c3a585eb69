// What a simulated camera looks at: a grey or colour picture of any depth.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace qx::board {

using Rgb = std::array<int, 3>;

struct Picture {
  int width = 0;
  int height = 0;
  int channels = 1;  // 1, or 3 for red, green and blue
  int depth = 8;     // significant bits, 1 to 16
  std::vector<std::uint16_t> samples;

  const std::uint16_t* Pixel(int x, int y) const {
    return &samples[(static_cast<std::size_t>(y) * width + x) * channels];
  }
};

// `paint(x, y)` returns a number for a grey picture and an Rgb for a colour picture. Bits beyond
// the depth are dropped.
template <typename Paint>
Picture PaintPicture(int width, int height, int depth, Paint paint) {
  constexpr bool kColour = std::is_same_v<std::invoke_result_t<Paint, int, int>, Rgb>;
  Picture picture{width, height, kColour ? 3 : 1, depth};
  picture.samples.resize(static_cast<std::size_t>(width) * height * picture.channels);
  const int mask = (1 << depth) - 1;
  std::uint16_t* out = picture.samples.data();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if constexpr (kColour) {
        for (int sample : paint(x, y)) *out++ = static_cast<std::uint16_t>(sample & mask);
      } else {
        *out++ = static_cast<std::uint16_t>(paint(x, y) & mask);
      }
    }
  }
  return picture;
}

}  // namespace qx::board
