// The vector code of the kernels that look at a 3 x 3 neighbourhood. Each function converts what it
// can of a row's inner columns and returns those columns. The caller's plain loop, which defines
// the result, does the rest.
#pragma once

#include <array>
#include <cstdint>

#include "bayer/kernels/mosaic.h"

namespace qx::bayer {

using Rows8 = MosaicRows<std::uint8_t>;
using Rows16 = MosaicRows<std::uint16_t>;
using ByteTable = std::array<std::uint8_t, 256>;

// Y, U and V, and the grey of the 8-bit mono kernel, are weighted sums with this many bits behind
// the point.
inline constexpr int kWeightShift = 10;
inline constexpr int kChromaOffset = 128 << kWeightShift;
inline constexpr Rgb<int> kLumaWeights{306, 601, 116};

// The grey of the plain mono kernels. The weights add up to 30/32.
inline constexpr int kGreyShift = 5;
inline constexpr Rgb<int> kGreyWeights{9, 18, 3};

// What the grouped kernels multiply with.
struct GroupConstants {
  Rgb<int> gainFactors{};
  std::array<Rgb<int>, 2> chromaWeights{};  // U for the even columns, V for the odd ones
};

// Null tables leave the values as they are.
Columns LinearVectors(const Rows8& rows, const Rgb<ByteTable>* tables, PackedRow<std::uint8_t> out);
Columns LinearVectors(const Rows16& rows, const Rgb<GainTable>* tables,
                      PackedRow<std::uint16_t> out);

Columns GreyVectors(const Rows8& rows, std::uint8_t* out);
Columns GreyVectors(const Rows16& rows, std::uint16_t* out);
Columns WeightedGreyVectors(const Rows8& rows, const Neighbourhood<int>& chromaSiteWeights,
                            const Neighbourhood<int>& greenSiteWeights, std::uint8_t* out);

// These keep within `groups`.
Columns GroupedRGBxVectors(const Rows8& rows, Columns groups, const GroupConstants& constants,
                           std::uint8_t* out);
Columns GroupedYUVVectors(const Rows8& rows, Columns groups, const GroupConstants& constants,
                          std::uint8_t* out);

}  // namespace qx::bayer
