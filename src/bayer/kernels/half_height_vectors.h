// The vector code of the kernels that halve the height. Each function converts what it can of a row
// and returns those columns. The caller's plain loop, which defines the result, does the rest.
#pragma once

#include <cstdint>

#include "bayer/kernels/mosaic.h"

namespace qx::bayer {

// One output row: the pair of mosaic rows that it is made of, its gains and where it goes.
template <typename Sample>
struct RowPair {
  // Both methods form each colour as a sum of two samples, a lone one counting twice.
  Rgb<int> Finish(const Rgb<int>& sums) const {
    return {ApplyGainFactor(sums.red, 1, factors.red, maximum),
            ApplyGainFactor(sums.green, 1, factors.green, maximum),
            ApplyGainFactor(sums.blue, 1, factors.blue, maximum)};
  }

  void Put(int x, const Rgb<int>& colour) const {
    if (planeSize == 0) return out.Put(x, colour);
    out.data[x] = static_cast<Sample>(colour.red);
    out.data[planeSize + x] = static_cast<Sample>(colour.green);
    out.data[2 * planeSize + x] = static_cast<Sample>(colour.blue);
  }

  const Sample* redRow;
  const Sample* blueRow;
  int redColumn;  // 0 or 1
  int width;
  Rgb<int> factors;
  int maximum;
  PackedRow<Sample> out;     // or the row in the red plane
  std::ptrdiff_t planeSize;  // 0 for packed pixels
};

Columns LinearPackedVectors(const RowPair<std::uint8_t>& pair);
Columns LinearPackedVectors(const RowPair<std::uint16_t>& pair);
Columns PackedInterpolationVectors(const RowPair<std::uint8_t>& pair);
Columns PackedInterpolationVectors(const RowPair<std::uint16_t>& pair);

}  // namespace qx::bayer
