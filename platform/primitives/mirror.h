// Primitives that mirror an image in place.
#pragma once

#include "primitives/types.h"

namespace qx {

// The line that the image is turned about.
enum class MirrorAxis {
  kHorizontal = 0,  // top and bottom change places; can be split into blocks of columns
  kVertical = 1,    // left and right change places; can be split into blocks of lines
  kBoth = 2,
};

// (image, axis). With AC4 every fourth byte stays where it is.
template <typename Sample>
using MirrorPrimitive = Primitive<ImageView<Sample>, MirrorAxis>;

extern const MirrorPrimitive<uint8_t> ippiMirror_8u_C1IR, ippiMirror_8u_C3IR, ippiMirror_8u_C4IR,
    ippiMirror_8u_AC4IR;
extern const MirrorPrimitive<uint16_t> ippiMirror_16u_C1IR, ippiMirror_16u_C3IR,
    ippiMirror_16u_C4IR;

}  // namespace qx
