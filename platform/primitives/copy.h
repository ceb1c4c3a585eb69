// Primitives that move samples without calculating: copy, fill, interleave, reorder, change width.
#pragma once

#include "primitives/types.h"

namespace qx {

// Whole pixels. C3AC4R and AC4R leave the destination's fourth byte as it is; AC4C3R drops it.
extern const TransferPrimitive<uint8_t> ippiCopy_8u_C1R, ippiCopy_8u_AC4R, ippiCopy_8u_C3AC4R,
    ippiCopy_8u_AC4C3R;
extern const TransferPrimitive<uint16_t> ippiCopy_16u_C1R;

// One channel out of (CnC1R) or into (C1CnR) pixels of n samples. The packed view's data points at
// that channel's sample in the first pixel; the other channels stay unchanged.
extern const TransferPrimitive<uint8_t> ippiCopy_8u_C2C1R, ippiCopy_8u_C3C1R, ippiCopy_8u_C4C1R,
    ippiCopy_8u_C1C2R, ippiCopy_8u_C1C3R, ippiCopy_8u_C1C4R;
extern const TransferPrimitive<uint16_t> ippiCopy_16u_C2C1R, ippiCopy_16u_C3C1R, ippiCopy_16u_C4C1R,
    ippiCopy_16u_C1C2R, ippiCopy_16u_C1C3R, ippiCopy_16u_C1C4R;

// Sample k of each pixel goes to, or comes from, plane k.
extern const SplitPrimitive<uint8_t, 3> ippiCopy_8u_C3P3R;
extern const SplitPrimitive<uint8_t, 4> ippiCopy_8u_C4P4R;
extern const SplitPrimitive<uint16_t, 3> ippiCopy_16u_C3P3R;
extern const MergePrimitive<uint8_t, 3> ippiCopy_8u_P3C3R;
extern const MergePrimitive<uint8_t, 4> ippiCopy_8u_P4C4R;
extern const MergePrimitive<uint16_t, 3> ippiCopy_16u_P3C3R;

// Between packed 4:2:2 (Y0 U Y1 V) and the planes Y, U, V; the width counts pixels. At an odd width
// a packed line ends in Y and U, and a chroma line holds width / 2 entries: the last pixel writes
// none and reads the last one, or 128 if there is none.
extern const SplitPrimitive<uint8_t, 3> ippiYCbCr422_8u_C2P3R;
extern const MergePrimitive<uint8_t, 3> ippiYCbCr422_8u_P3C2R;

// Widening keeps the value; narrowing gives min(value, 255).
extern const TransferPrimitive<uint8_t, uint16_t> ippiConvert_8u16u_C1R;
extern const TransferPrimitive<uint16_t, uint8_t> ippiConvert_16u8u_C1R;
// (source, destination, bits): shifts right by 0 to 15 bits before it narrows.
extern const Primitive<ImageView<const uint16_t>, ImageView<uint8_t>, int> ippiConvert_16u8u_C1RSfs;

// (image, value). C3CR fills one channel of three: the one that the view's data points at.
template <typename Sample>
using FillPrimitive = Primitive<ImageView<Sample>, Sample>;

extern const FillPrimitive<uint8_t> ippiSet_8u_C1R, ippiSet_8u_C3CR;
extern const FillPrimitive<uint16_t> ippiSet_16u_C3CR;

// Sample k of a pixel becomes its former sample order[k]; every entry is below kChannels.
template <std::size_t kChannels>
using SwapOrder = std::array<int, kChannels>;

// (image, order)
template <std::size_t kChannels>
using SwapInPlacePrimitive = Primitive<ImageView<uint8_t>, const SwapOrder<kChannels>&>;

// (source, destination, order)
template <typename Sample>
using SwapPrimitive = Primitive<ImageView<const Sample>, ImageView<Sample>, const SwapOrder<3>&>;

extern const SwapInPlacePrimitive<3> ippiSwapChannels_8u_C3IR;
extern const SwapInPlacePrimitive<4> ippiSwapChannels_8u_C4IR;
extern const SwapPrimitive<uint8_t> ippiSwapChannels_8u_AC4R;
extern const SwapPrimitive<uint16_t> ippiSwapChannels_16u_C3R;

}  // namespace qx
