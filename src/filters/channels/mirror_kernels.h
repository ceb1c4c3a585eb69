// Mirrors images of every layout, in parallel. All but 4:1:1 are mirrored in place.
#pragma once

#include <array>

#include "qx/image.h"

namespace qx {

// The two flips combine as bits.
enum MirrorMode : int { kMirrorOff = 0, kMirrorTopDown = 1, kMirrorLeftRight = 2, kMirrorBoth = 3 };

// For grey, R or Y; for G or U; for B or V.
using MirrorModes = std::array<MirrorMode, 3>;

// The whole pixels of a mono or packed image. The fourth byte of RGBx888Packed stays in its place.
void MirrorPixels(const Image& image, MirrorMode mode);

void MirrorPlanes(const Image& image, const MirrorModes& modes);

// Each channel of a packed image by itself. `scratch` is a mono image of the same size and depth.
void MirrorChannels(const Image& image, const MirrorModes& modes, const Image& scratch);

// For 4:1:1. Left and right change places within the whole groups; the rest of a line is copied.
void MirrorHelperParallel(const Image& source, const Image& destination, MirrorMode mode);

}  // namespace qx
