// Primitives that sharpen with a 3 x 3 mask.
#pragma once

#include "primitives/types.h"

namespace qx {

// (region, out: bytes). Checks the region; the filter needs no work buffer, so the answer is 1.
extern const Primitive<RegionSize, std::size_t&> ippiFilterSharpenBorderGetBufferSize;

// (16 x centre - the 8 neighbours) / 8, with ties to even, saturated. The edge of the region is
// replicated, so blocks of lines do not add up to the whole.
extern const TransferPrimitive<uint8_t> ippiFilterSharpenBorder_8u_C1R,
    ippiFilterSharpenBorder_8u_AC4R;

}  // namespace qx
