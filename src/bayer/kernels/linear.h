// Bilinear demosaicing into packed RGB, in parallel. The gain forms pass every interpolated value
// through its colour's table, which is built for the mosaic's depth.
#pragma once

#include "bayer/kernels/mosaic.h"

namespace qx::bayer {

void LinearInterpolation8(const Mosaic<std::uint8_t>& mosaic, ImageView<std::uint8_t> out,
                          int pixelStride);
void LinearInterpolationGain8(const Mosaic<std::uint8_t>& mosaic, const Rgb<GainTable>& tables,
                              ImageView<std::uint8_t> out, int pixelStride);
void LinearInterpolation16(const Mosaic<std::uint16_t>& mosaic, ImageView<std::uint16_t> out);
void LinearInterpolationGain16(const Mosaic<std::uint16_t>& mosaic, const Rgb<GainTable>& tables,
                               ImageView<std::uint16_t> out);

}  // namespace qx::bayer
