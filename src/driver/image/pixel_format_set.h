// A set of pixel formats, in one word.
#pragma once

#include <cstdint>

#include "qx/pixel_format.h"

namespace qx {

class PixelFormatSet {
 public:
  constexpr PixelFormatSet() = default;
  // Implicit: a format, or a braced list of formats and sets, is a set.
  constexpr PixelFormatSet(TImageBufferPixelFormat format) : bits_(Bit(format)) {}
  template <typename... More>
  constexpr PixelFormatSet(PixelFormatSet first, PixelFormatSet second, More... more)
      : bits_(((first.bits_ | second.bits_) | ... | PixelFormatSet(more).bits_)) {}

  // False when it was there already.
  constexpr bool Insert(TImageBufferPixelFormat format) {
    const bool isNew = !Contains(format);
    bits_ |= Bit(format);
    return isNew;
  }
  constexpr bool Contains(TImageBufferPixelFormat format) const { return bits_ & Bit(format); }
  constexpr bool Empty() const { return bits_ == 0; }

 private:
  static constexpr std::uint32_t Bit(int format) {
    return format >= 0 && format < 32 ? 1u << format : 0;
  }

  std::uint32_t bits_ = 0;
};

}  // namespace qx
