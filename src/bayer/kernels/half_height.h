// The two methods that make one colour row of each pair of mosaic rows, in parallel. An odd last
// row is not used. Gains act in steps of 1/32.
//
// The planar forms write the red, green and blue planes of the halved image one behind the other.
#pragma once

#include "bayer/kernels/mosaic.h"

namespace qx::bayer {

// A pixel takes the two samples of its column, and the third colour from its left and right.
void LinearPacked8(const Mosaic<std::uint8_t>& mosaic, ImageView<std::uint8_t> out,
                   int pixelStride);
void LinearPackedGain8(const Mosaic<std::uint8_t>& mosaic, const Rgb<double>& gains,
                       ImageView<std::uint8_t> out, int pixelStride);
void LinearPacked16(const Mosaic<std::uint16_t>& mosaic, ImageView<std::uint16_t> out);
void LinearPackedGain16(const Mosaic<std::uint16_t>& mosaic, const Rgb<double>& gains, int bits,
                        ImageView<std::uint16_t> out);
void LinearPackedToPlanarGain8(const Mosaic<std::uint8_t>& mosaic, const Rgb<double>& gains,
                               ImageView<std::uint8_t> out);

// An even pixel takes the colour of its 2 x 2 cell, an odd one the mean of the cells on either
// side.
void PackedInterpolation8(const Mosaic<std::uint8_t>& mosaic, ImageView<std::uint8_t> out,
                          int pixelStride);
void PackedInterpolationGain8(const Mosaic<std::uint8_t>& mosaic, const Rgb<double>& gains,
                              ImageView<std::uint8_t> out, int pixelStride);
void PackedInterpolation16(const Mosaic<std::uint16_t>& mosaic, ImageView<std::uint16_t> out);
void PackedInterpolationGain16(const Mosaic<std::uint16_t>& mosaic, const Rgb<double>& gains,
                               int bits, ImageView<std::uint16_t> out);
void PackedInterpolationToPlanarGain8(const Mosaic<std::uint8_t>& mosaic, const Rgb<double>& gains,
                                      ImageView<std::uint8_t> out);

}  // namespace qx::bayer
