// The vector code of the edge-sensing kernels. Each function does what it can of `columns`, which
// lie inside the border ring, and returns those columns. The caller's plain loop, which defines the
// result, does the rest.
#pragma once

#include <cstdint>
#include <type_traits>

#include "bayer/kernels/mosaic.h"

namespace qx::bayer {

// "Colour minus green" of the chroma sites of a row, from the even column `origin` on.
template <typename Sample>
struct DifferenceLine {
  using Value = std::conditional_t<sizeof(Sample) == 1, std::int16_t, std::int32_t>;

  Value* values;
  int origin;

  Value* At(int x) const { return values + ((x - origin) >> 1); }
};

// All that the colours of a row are made from.
template <typename Sample>
struct AdaptiveRow {
  const Sample* samples;
  int parity;  // of column 0
  int maximum;
  DifferenceLine<Sample> above;
  DifferenceLine<Sample> own;
  DifferenceLine<Sample> below;
};

Columns DifferenceVectors(const Mosaic<std::uint8_t>& mosaic, int y, Columns columns,
                          DifferenceLine<std::uint8_t> out);
Columns DifferenceVectors(const Mosaic<std::uint16_t>& mosaic, int y, Columns columns,
                          DifferenceLine<std::uint16_t> out);

Columns ColourVectors(const AdaptiveRow<std::uint8_t>& row, Columns columns,
                      PackedRow<std::uint8_t> out);
Columns ColourVectors(const AdaptiveRow<std::uint16_t>& row, Columns columns,
                      PackedRow<std::uint16_t> out);

}  // namespace qx::bayer
