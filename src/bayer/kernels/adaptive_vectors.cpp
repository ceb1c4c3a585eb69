/*
 * Turns the inner columns of a mosaic row into colours in two passes, many sites at a time. The
 * first pass stores colour minus green for the chroma sites of a row; the second reads these lines
 * for the row itself and for the rows above and below, so all three have to be filled before it
 * runs. Highway compiles the kernels once per instruction set, and the functions at the end call
 * the version that suits the running CPU.
 */
#include "bayer/kernels/adaptive_vectors.h"

#undef HWY_TARGET_INCLUDE
// Has to name this very file: foreach_target.h includes it again for each further instruction set.
#define HWY_TARGET_INCLUDE "bayer/kernels/adaptive_vectors.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "bayer/kernels/site_pairs-inl.h"

HWY_BEFORE_NAMESPACE();
namespace qx::bayer::HWY_NAMESPACE {
namespace {

using std::uint16_t;
using std::uint8_t;

#if HWY_TARGET != HWY_SCALAR

template <typename Sample>
Columns Differences(const Mosaic<Sample> mosaic, int y, Columns columns,
                    DifferenceLine<Sample> out) {
  using hn::ShiftRight;
  // x is a chroma column here, so the even lanes hold the row's chroma sites and the odd lanes the
  // greens to their right.
  return ForEachVector<Sample>(columns, ParityAt(mosaic.parity, 0, y), [&](int x) QX_INLINED {
    const auto at = [&](int dx, int dy)
                        QX_INLINED { return LoadPairs(mosaic.Row(y + dy) + x + dx); };
    const auto left = at(-2, 0);
    const auto [own, rightGreen] = at(0, 0);
    // A change is the distance between the site and the mean of the nearest two sites of its
    // colour, which lie two columns or rows away.
    const auto changeAcross = hn::Abs(ShiftRight<1>(left.even + at(2, 0).even) - own);
    const auto changeDown = hn::Abs(ShiftRight<1>(at(0, -2).even + at(0, 2).even) - own);
    const auto horizontal = left.odd + rightGreen;
    const auto vertical = at(0, -1).even + at(0, 1).even;
    // The calmer direction counts twice; in a tie each counts once.
    const auto sum = hn::IfThenElse(changeAcross > changeDown, vertical, horizontal) +
                     hn::IfThenElse(changeAcross < changeDown, horizontal, vertical);
    // The sum holds four greens in every case, hence the shift by 2. With greens 10 and 20 across,
    // 40 and 50 down and the smaller change across, 30 + 30 = 60 makes green 15; a tie gives (30 +
    // 90) >> 2 = 30.
    hn::StoreU(own - ShiftRight<2>(sum), WideTag<Sample>(), out.At(x));
  });
}

// Rounds toward zero.
template <int kShift, typename V>
HWY_INLINE V DivideByPowerOfTwo(V values) {
  // A bare shift rounds down, so -3 >> 1 is -2. The bias, added to negative values only, gives (-3
  // + 1) >> 1 = -1.
  const auto bias = hn::Set(hn::DFromV<V>(), (1 << kShift) - 1);
  return hn::ShiftRight<kShift>(values + hn::And(hn::BroadcastSignBit(values), bias));
}

template <typename Sample>
Columns Colours(const AdaptiveRow<Sample> row, Columns columns, PackedRow<Sample> out) {
  const WideTag<Sample> d;
  const auto maximum = hn::Set(d, static_cast<hn::TFromD<decltype(d)>>(row.maximum));
  const auto limit = [&](Wide<Sample> v) QX_INLINED { return hn::Clamp(v, hn::Zero(d), maximum); };
  const auto verticalSum = [&](int x) QX_INLINED {
    return hn::LoadU(d, row.above.At(x)) + hn::LoadU(d, row.below.At(x));
  };
  return ForEachVector<Sample>(columns, row.parity, [&](int x) QX_INLINED {
    const auto [own, green] = LoadPairs(row.samples + x);
    const auto difference = hn::LoadU(d, row.own.At(x));
    // Gives back the green that Differences subtracted. As a mean of samples it needs no limit,
    // unlike the sums with differences below.
    const auto interpolatedGreen = own - difference;
    const auto vertical = verticalSum(x + 1);
    const auto horizontal = difference + hn::LoadU(d, row.own.At(x + 2));
    // In the adjacent rows the chroma sites are at x - 1 and x + 1. Those at x + 1 lie above and
    // below the green site; both pairs together are the four corners of the chroma site.
    const auto diagonal = verticalSum(x - 1) + vertical;

    const auto rowColour = Join<Sample>(own, limit(green + DivideByPowerOfTwo<1>(horizontal)));
    const auto otherColour =
        Join<Sample>(limit(interpolatedGreen + DivideByPowerOfTwo<2>(diagonal)),
                     limit(green + DivideByPowerOfTwo<1>(vertical)));
    PutPixels(out, x,
              NameVectors(IsRedRow(row.parity), rowColour, Join<Sample>(interpolatedGreen, green),
                          otherColour));
  });
}

#else  // Without vectors, all columns are left to the plain loops.

constexpr auto kNoColumns = [](const auto&...) { return Columns{}; };
constexpr auto Differences = kNoColumns, Colours = kNoColumns;

#endif

}  // namespace

// The entry points: the dispatch takes no templates.
Columns Differences8(const Mosaic<uint8_t>& mosaic, int y, Columns columns,
                     DifferenceLine<uint8_t> out) {
  return Differences(mosaic, y, columns, out);
}
Columns Differences16(const Mosaic<uint16_t>& mosaic, int y, Columns columns,
                      DifferenceLine<uint16_t> out) {
  return Differences(mosaic, y, columns, out);
}
Columns Colours8(const AdaptiveRow<uint8_t>& row, Columns columns, PackedRow<uint8_t> out) {
  return Colours(row, columns, out);
}
Columns Colours16(const AdaptiveRow<uint16_t>& row, Columns columns, PackedRow<uint16_t> out) {
  return Colours(row, columns, out);
}

}  // namespace qx::bayer::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qx::bayer {

// Makes a table of the compiled versions, named after the function. Overloads would clash, hence
// the 8 and 16 in the names.
HWY_EXPORT(Differences8);
HWY_EXPORT(Differences16);
HWY_EXPORT(Colours8);
HWY_EXPORT(Colours16);

Columns DifferenceVectors(const Mosaic<std::uint8_t>& mosaic, int y, Columns columns,
                          DifferenceLine<std::uint8_t> out) {
  return HWY_DYNAMIC_DISPATCH(Differences8)(mosaic, y, columns, out);
}

Columns DifferenceVectors(const Mosaic<std::uint16_t>& mosaic, int y, Columns columns,
                          DifferenceLine<std::uint16_t> out) {
  return HWY_DYNAMIC_DISPATCH(Differences16)(mosaic, y, columns, out);
}

Columns ColourVectors(const AdaptiveRow<std::uint8_t>& row, Columns columns,
                      PackedRow<std::uint8_t> out) {
  return HWY_DYNAMIC_DISPATCH(Colours8)(row, columns, out);
}

Columns ColourVectors(const AdaptiveRow<std::uint16_t>& row, Columns columns,
                      PackedRow<std::uint16_t> out) {
  return HWY_DYNAMIC_DISPATCH(Colours16)(row, columns, out);
}

}  // namespace qx::bayer
#endif
