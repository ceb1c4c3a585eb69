/*
 * Converts the inner columns of a row pair with vectors, giving the same values as the plain
 * loops. The code down to HWY_AFTER_NAMESPACE() is compiled once per instruction set, and the part
 * under HWY_ONCE a single time. There the exported functions pick the set that suits the processor
 * at run time. The columns returned tell the caller what it still has to convert.
 */
#include "bayer/kernels/half_height_vectors.h"

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here again for each further instruction set, so the
// path must follow the file if it moves.
#define HWY_TARGET_INCLUDE "bayer/kernels/half_height_vectors.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "bayer/kernels/site_pairs-inl.h"

HWY_BEFORE_NAMESPACE();
namespace qx::bayer::HWY_NAMESPACE {
namespace {

#if HWY_TARGET != HWY_SCALAR

// RowPair::Put() for a vector of pixels.
template <typename Sample>
HWY_INLINE void Put(const RowPair<Sample>& pair, int x, const Pair<Rgb<Wide<Sample>>>& pixels) {
  const auto colours = Join<Sample>(pixels);
  if (pair.planeSize == 0) return PutPixels(pair.out, x, colours);
  const SampleTag<Sample> d;
  hn::StoreU(colours.red, d, pair.out.data + x);
  hn::StoreU(colours.green, d, pair.out.data + pair.planeSize + x);
  hn::StoreU(colours.blue, d, pair.out.data + 2 * pair.planeSize + x);
}

// Vectors start at red columns, so even lanes are red sites and odd lanes the green sites to their
// right. Leaving out the end columns keeps the loads at x - 1 and x + 1 inside the row. With 16
// lanes, a width of 40 and red in column 0, they start at 2, 18 and 22 and cover columns 2 to 37.
template <typename Sample>
Columns LinearPacked(const RowPair<Sample> pair) {
  const LaneGains<Sample, 1> finish(pair.factors, pair.maximum);
  const int redRowParity = ParityAt(bmpRG, pair.redColumn);
  return ForEachVector<Sample>({1, pair.width - 1}, redRowParity, [&](int x) QX_INLINED {
    const auto red = LoadPairs(pair.redRow + x - 1).odd;
    const auto [oddGreen, nextRed] = LoadPairs(pair.redRow + x + 1);
    const auto [previousBlue, evenGreen] = LoadPairs(pair.blueRow + x - 1);
    const auto blue = LoadPairs(pair.blueRow + x + 1).even;
    Put(pair, x,
        {finish({red + red, evenGreen + evenGreen, previousBlue + blue}),
         finish({red + nextRed, oddGreen + oddGreen, blue + blue})});
  });
}

template <typename Sample>
Columns PackedInterpolation(const RowPair<Sample> pair) {
  using hn::ShiftRight;
  const LaneGains<Sample, 1> finish(pair.factors, pair.maximum);
  const auto cellsAt = [&](int x) QX_INLINED {
    const auto r = LoadPairs(pair.redRow + x);
    const auto b = LoadPairs(pair.blueRow + x);
    // Both greens of a cell are summed, while its single red and blue count twice, as Finish()
    // expects.
    if (pair.redColumn == 0) return finish({r.even + r.even, r.odd + b.even, b.odd + b.odd});
    return finish({r.odd + r.odd, r.even + b.odd, b.even + b.even});
  };
  // Here a lane is a cell, so the vectors start at even columns whatever the parity.
  return ForEachVector<Sample>({0, pair.width - 2}, bmpRG, [&](int x) QX_INLINED {
    const auto cells = cellsAt(x);
    const auto next = cellsAt(x + 2);
    Put(pair, x,
        {cells,
         {ShiftRight<1>(cells.red + next.red), ShiftRight<1>(cells.green + next.green),
          ShiftRight<1>(cells.blue + next.blue)}});
  });
}

#else  // Without vectors, all columns are left to the plain loops.

// Default columns are empty, which makes ForEachColumnLeft() visit the whole row.
constexpr auto kNoColumns = [](const auto&...) { return Columns{}; };
constexpr auto LinearPacked = kNoColumns, PackedInterpolation = kNoColumns;

#endif

}  // namespace

// The entry points: the dispatch takes no templates.
Columns Linear8Pair(const RowPair<std::uint8_t>& pair) { return LinearPacked(pair); }
Columns Linear16Pair(const RowPair<std::uint16_t>& pair) { return LinearPacked(pair); }
Columns Cells8Pair(const RowPair<std::uint8_t>& pair) { return PackedInterpolation(pair); }
Columns Cells16Pair(const RowPair<std::uint16_t>& pair) { return PackedInterpolation(pair); }

}  // namespace qx::bayer::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qx::bayer {

HWY_EXPORT(Linear8Pair);
HWY_EXPORT(Linear16Pair);
HWY_EXPORT(Cells8Pair);
HWY_EXPORT(Cells16Pair);

Columns LinearPackedVectors(const RowPair<std::uint8_t>& pair) {
  return HWY_DYNAMIC_DISPATCH(Linear8Pair)(pair);
}

Columns LinearPackedVectors(const RowPair<std::uint16_t>& pair) {
  return HWY_DYNAMIC_DISPATCH(Linear16Pair)(pair);
}

Columns PackedInterpolationVectors(const RowPair<std::uint8_t>& pair) {
  return HWY_DYNAMIC_DISPATCH(Cells8Pair)(pair);
}

Columns PackedInterpolationVectors(const RowPair<std::uint16_t>& pair) {
  return HWY_DYNAMIC_DISPATCH(Cells16Pair)(pair);
}

}  // namespace qx::bayer
#endif
