// The chain of routines that takes an image from one pixel format to another.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "qx/image.h"

namespace qx {

// A routine converts the lines it is given on the calling thread. Sample order and depth follow
// from the formats of its images. It may destroy its source.
using ConversionRoutine = void (*)(const Image& source, const Image& destination);
using InPlaceRoutine = void (*)(const Image& image, TImageBufferPixelFormat newFormat);

// The primitives that join and split 4:2:2 need chroma planes, which a mono image lacks. They are
// lent to it as its planes 1 and 2.
enum class LentChroma { kNone, kNeutralForSource, kScratchForDestination };

struct RouteStage {
  TImageBufferPixelFormat result = ibpfRaw;
  ConversionRoutine convert = nullptr;  // exactly one of the two is set
  InPlaceRoutine convertInPlace = nullptr;
  LentChroma chroma = LentChroma::kNone;
};

class Route {
 public:
  constexpr void Append(const RouteStage& stage) { stages_.at(size_++) = stage; }

  constexpr std::span<const RouteStage> Stages() const { return {stages_.data(), size_}; }

  // How many images the route writes besides the one it is given: its temporaries, then its result.
  constexpr int NewImageCount() const {
    int count = 0;
    for (const RouteStage& stage : Stages()) count += stage.convert != nullptr;
    return count;
  }
  constexpr bool IsInPlace() const { return NewImageCount() == 0; }

 private:
  std::array<RouteStage, 8> stages_{};
  std::size_t size_ = 0;
};

}  // namespace qx
