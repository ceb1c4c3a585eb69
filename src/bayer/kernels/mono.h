// The kernels that turn a mosaic into a one-channel image of its own size and depth.
#pragma once

#include "bayer/kernels/mosaic.h"

namespace qx::bayer {

// (9 red + 18 green + 3 blue) / 32 of the bilinear colours.
void ColorBayerToMono8(const Mosaic<std::uint8_t>& mosaic, ImageView<std::uint8_t> out);
void ColorBayerToMono16(const Mosaic<std::uint16_t>& mosaic, ImageView<std::uint16_t> out);

// The luma, with the gains folded into weights that act on the samples themselves.
void ColorBayerToMono8MMX(const Mosaic<std::uint8_t>& mosaic, const Rgb<double>& gains,
                          ImageView<std::uint8_t> out);

// Sorts the samples into quarters: red top left, blue top right, and below each the greens of its
// rows. An odd last row or column becomes 0.
void RawToPlanes8(const Mosaic<std::uint8_t>& mosaic, ImageView<std::uint8_t> out);
void RawToPlanes16(const Mosaic<std::uint16_t>& mosaic, ImageView<std::uint16_t> out);

}  // namespace qx::bayer
