// Edge-sensing demosaicing into packed RGB, in parallel and without gains.
//
// Green is interpolated along the direction in which the site's own colour changes less; red and
// blue follow from the differences "colour minus green" of the neighbouring chroma sites. The two
// outermost rows and columns are plain means.
#pragma once

#include "bayer/kernels/mosaic.h"

namespace qx::bayer {

void AdaptiveEdgeSensing8(const Mosaic<std::uint8_t>& mosaic, ImageView<std::uint8_t> out,
                          int pixelStride);
void AdaptiveEdgeSensing16(const Mosaic<std::uint16_t>& mosaic, int bits,
                           ImageView<std::uint16_t> out);

}  // namespace qx::bayer
