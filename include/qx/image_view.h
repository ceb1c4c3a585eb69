// A non-owning window on the samples of one image plane: all that a pixel kernel knows of an image.
#pragma once

#include <cstddef>
#include <type_traits>

namespace qx {

template <typename Sample>
struct ImageView {
  Sample* data = nullptr;
  std::ptrdiff_t pitch = 0;  // bytes from one line to the next
  int width = 0;             // pixels, each of one or more samples
  int height = 0;

  Sample* Row(int y) const {
    using Byte = std::conditional_t<std::is_const_v<Sample>, const std::byte, std::byte>;
    return reinterpret_cast<Sample*>(reinterpret_cast<Byte*>(data) + y * pitch);
  }

  // `count` whole lines from line `first` on.
  ImageView Lines(int first, int count) const { return {Row(first), pitch, width, count}; }

  operator ImageView<const Sample>() const { return {data, pitch, width, height}; }
};

}  // namespace qx
