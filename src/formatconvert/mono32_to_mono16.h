// Narrows the 32-bit accumulation image of a calibration to the 16 bits that are stored.
#pragma once

#include <cstdint>

#include "qx/image_view.h"

namespace qx {

// Keeps the low 16 bits of every pixel of `source`, without clamping: stored calibration records
// rely on that. Runs in parallel. Raises EImageProcessing when a view has no data.
void Mono32ToMono16(ImageView<const std::uint32_t> source, ImageView<std::uint16_t> destination);

}  // namespace qx
