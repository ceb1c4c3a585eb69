/*
 * Converts the inner columns of a row into packed RGB, grey, RGBx or YUV by bilinear
 * interpolation, a vector of column pairs at a time. Most kernels take the same path: sums over
 * the 3 x 3 neighbourhood become colours, which pass through tables, gains or weights and are then
 * stored. The weighted grey goes from the sums to the result without colours in between. Lanes are
 * widened for the arithmetic and joined to samples again before the store. Highway compiles all
 * this once per instruction set, and the functions at the end choose a version at run time.
 */
#include "bayer/kernels/bilinear_vectors.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "bayer/kernels/bilinear_vectors.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "bayer/kernels/site_pairs-inl.h"

// From here to HWY_AFTER_NAMESPACE, functions are compiled for the current instruction set, so
// vector code has to stay between the two.
HWY_BEFORE_NAMESPACE();
namespace qx::bayer::HWY_NAMESPACE {
namespace {

using std::uint16_t;
using std::uint8_t;

#if HWY_TARGET != HWY_SCALAR

// x is a chroma column and x + 1 a green one; the pair holds the surroundings of both. Apart from
// the centre, the members are undivided sums of two samples, or four for the diagonal, so dividing
// is left to the caller.
template <typename Sample>
HWY_INLINE Pair<Neighbourhood<Wide<Sample>>> Around(const MosaicRows<Sample>& rows, int x) {
  PrefetchAhead(rows.below + x);
  // Columns x - 1 and x, and columns x + 1 and x + 2.
  const auto left = LoadPairs(rows.row + x - 1);
  // Lane by lane, this holds the columns two to the right of those in `left`, which supplies the
  // right-hand neighbours.
  const auto right = LoadPairs(rows.row + x + 1);
  const auto verticalSums = [&](int column) QX_INLINED {
    const auto above = LoadPairs(rows.above + column);
    const auto below = LoadPairs(rows.below + column);
    return Pair<Wide<Sample>>{above.even + below.even, above.odd + below.odd};
  };
  const auto leftSums = verticalSums(x - 1);
  const auto rightSums = verticalSums(x + 1);
  // Loading from x - 1 puts the chroma sites into the odd lanes. For x = 4, the chroma site has
  // column 4 as its centre and 3 + 5 as its horizontal sum; the green site has column 5 and 4 + 6.
  return {{left.odd, left.even + right.even, leftSums.odd, leftSums.even + rightSums.even},
          {right.even, left.odd + right.odd, rightSums.even, leftSums.odd + rightSums.odd}};
}

template <typename Sample>
HWY_INLINE Pair<Rgb<Wide<Sample>>> Interpolate(const MosaicRows<Sample>& rows, int x) {
  using hn::ShiftRight;
  const auto [chroma, green] = Around(rows, x);
  const bool redRow = IsRedRow(rows.parity);
  // A chroma site keeps its own sample, takes green from its four direct neighbours and the other
  // colour from its corners. A green site finds the row's colour left and right, the other above
  // and below, and mixes its own green half and half with the mean of the corners: centre 100 and
  // diagonal sum 203 give (100 + 50) >> 1 = 75. All results are means and so stay within the range
  // of the samples.
  return {NameVectors(redRow, chroma.centre, ShiftRight<2>(chroma.horizontal + chroma.vertical),
                      ShiftRight<2>(chroma.diagonal)),
          NameVectors(redRow, ShiftRight<1>(green.horizontal),
                      ShiftRight<1>(green.centre + ShiftRight<2>(green.diagonal)),
                      ShiftRight<1>(green.vertical))};
}

template <typename Sample, typename Body>
HWY_INLINE Columns ForEachInnerVector(const MosaicRows<Sample>& rows, Body body) {
  // The first and last columns are left out, as each lacks a neighbour on one side.
  return ForEachVector<Sample>({1, rows.width - 1}, rows.parity, body);
}

// A byte shuffle reads 16 entries; the upper bits of the value choose among the results.
template <int kEntries>
HWY_INLINE Samples<uint8_t> LookUpAmong(const uint8_t* entries, Samples<uint8_t> values) {
  const SampleTag<uint8_t> d;
  if constexpr (kEntries == 16) {
    // The shuffle looks only within its own 128-bit block, so every block gets a copy of the 16
    // entries. The mask is needed because the result for an index above 15 depends on the
    // instruction set.
    return hn::TableLookupBytes(hn::LoadDup128(d, entries), hn::And(values, hn::Set(d, 15)));
  } else {
    constexpr int kHalf = kEntries / 2;
    // For 256 entries this tests the bits 128, 64, 32 and 16 in turn. The value 200 goes to the
    // upper half twice and to the lower half twice, which leads to the entries from 192 on; its
    // low four bits, 8, then pick entry 200. Both halves are always looked up, which makes 16
    // shuffles per vector.
    return hn::IfThenElse(hn::TestBit(values, hn::Set(d, kHalf)),
                          LookUpAmong<kHalf>(entries + kHalf, values),
                          LookUpAmong<kHalf>(entries, values));
  }
}

HWY_INLINE Samples<uint8_t> LookUp(const ByteTable& table, Wide<uint8_t> even, Wide<uint8_t> odd) {
  // The values are joined to bytes before the lookup, so they must already lie within 0 to 255, as
  // the means from Interpolate do.
  return LookUpAmong<std::tuple_size_v<ByteTable>>(table.data(), Join<uint8_t>(even, odd));
}

// Working an entry out again, in the table's own arithmetic, is quicker than gathering it.
struct TableFormula {
  double gain;
  double offset;
  int maximum;
};

// A table in the form that LookUp takes.
const ByteTable& ForVectors(const ByteTable& table) { return table; }
TableFormula ForVectors(const GainTable& table) {
  return {table.Gain(), table.Offset(), table.Maximum()};
}

HWY_INLINE Samples<uint16_t> LookUp(const TableFormula& table, Wide<uint16_t> even,
                                    Wide<uint16_t> odd) {
  const WideTag<uint16_t> wide;
  const hn::Half<decltype(wide)> half;
  const hn::ScalableTag<double> real;
  const auto maximum = hn::Set(wide, table.maximum);
  // Works on half a vector of indices, because a double takes twice the room of a 32-bit lane.
  // DemoteTo cuts off the fraction.
  const auto scale = [&](auto indices) QX_INLINED {
    return hn::DemoteTo(half, hn::PromoteTo(real, indices) * hn::Set(real, table.gain) +
                                  hn::Set(real, table.offset));
  };
  const auto entries = [&](Wide<uint16_t> values) QX_INLINED {
    // A value above the maximum is treated as the maximum, so it gets the result of the last
    // entry.
    const auto indices = hn::Min(values, maximum);
    // Combine expects the upper half first.
    const auto scaled =
        hn::Combine(wide, scale(hn::UpperHalf(half, indices)), scale(hn::LowerHalf(half, indices)));
    // With gain 1.5, offset 10 and maximum 1023, the value 101 gives 161.5 and thus 161, while 700
    // gives 1060 and is held at 1023.
    return hn::Clamp(scaled, hn::Zero(wide), maximum);
  };
  return Join<uint16_t>(entries(even), entries(odd));
}

// Rows and weights come by value, here and below: stores through a byte pointer might change what a
// reference refers to, and would make the loop load it all again.
template <typename Sample, typename Table>
Columns Linear(const MosaicRows<Sample> rows, const Rgb<Table>* tables, PackedRow<Sample> out) {
  // Decided once per row, so that neither loop has to test for tables.
  if (!tables) {
    return ForEachInnerVector(
        rows, [&](int x) QX_INLINED { PutPixels(out, x, Join<Sample>(Interpolate(rows, x))); });
  }
  // For bytes this refers to the caller's table. For 16 bits it binds to a temporary TableFormula,
  // which the const reference keeps alive until the function ends.
  const auto& forRed = ForVectors(tables->red);
  const auto& forGreen = ForVectors(tables->green);
  const auto& forBlue = ForVectors(tables->blue);
  return ForEachInnerVector(rows, [&](int x) QX_INLINED {
    const auto [even, odd] = Interpolate(rows, x);
    PutPixels(out, x,
              {LookUp(forRed, even.red, odd.red), LookUp(forGreen, even.green, odd.green),
               LookUp(forBlue, even.blue, odd.blue)});
  });
}

template <typename V>
HWY_INLINE V Times(V values, int factor) {
  // The factor has to fit the lane type, since the cast would change a larger one.
  return values * hn::Set(hn::DFromV<V>(), static_cast<hn::TFromV<V>>(factor));
}

template <typename Sample>
Columns Grey(const MosaicRows<Sample> rows, Sample* out) {
  const auto grey = [](const Rgb<Wide<Sample>>& colours) QX_INLINED {
    // Bytes stay within 16-bit lanes: 255 in all three colours gives 255 * 30 = 7650, and the
    // shift by 5 makes that 239. The weights add up to less than 32, so no limit is needed.
    return hn::ShiftRight<kGreyShift>(Times(colours.red, kGreyWeights.red) +
                                      Times(colours.green, kGreyWeights.green) +
                                      Times(colours.blue, kGreyWeights.blue));
  };
  return ForEachInnerVector(rows, [&](int x) QX_INLINED {
    const auto sites = Interpolate(rows, x);
    hn::StoreU(Join<Sample>(grey(sites.even), grey(sites.odd)), SampleTag<Sample>(), out + x);
  });
}

// A sum of weighted 16-bit lanes, which takes 32 bits.
class WeightedSum {
 public:
  // `start` goes through the shift in ToBytes like the rest of the sum, so it must be scaled by 1
  // << kWeightShift, as kChromaOffset is.
  HWY_INLINE explicit WeightedSum(int start = 0)
      : sums_{hn::Set(Tag(), start), hn::Set(Tag(), start)} {}

  HWY_INLINE WeightedSum& Add(Wide<uint8_t> values, int weight) {
    // White alone gives a luma sum of 255 * (306 + 601 + 116) = 260865, too much for 16 bits. The
    // even and odd lanes are therefore summed apart, and ToBytes joins them in their old order.
    const auto halves = Split(values);
    sums_ = {sums_.even + Times(halves.even, weight), sums_.odd + Times(halves.odd, weight)};
    return *this;
  }

  HWY_INLINE WeightedSum& Add(const Rgb<Wide<uint8_t>>& colours, const Rgb<int>& weights) {
    return Add(colours.red, weights.red)
        .Add(colours.green, weights.green)
        .Add(colours.blue, weights.blue);
  }

  // The shift rounds down, below zero too, and the limit comes after it, just as in the plain loop
  // of the YUV kernels. White's 260865 becomes 254. The results still occupy 16-bit lanes, so
  // callers join two of them to get real bytes.
  HWY_INLINE Wide<uint8_t> ToBytes() const {
    const auto limit = [](Wide<std::int16_t> sum) QX_INLINED {
      return hn::Clamp(hn::ShiftRight<kWeightShift>(sum), hn::Zero(Tag()), hn::Set(Tag(), 255));
    };
    return Join<std::int16_t>(limit(sums_.even), limit(sums_.odd));
  }

 private:
  using Tag = WideTag<std::int16_t>;
  Pair<Wide<std::int16_t>> sums_;
};

Columns WeightedGrey(const Rows8 rows, const Neighbourhood<int> chromaSiteWeights,
                     const Neighbourhood<int> greenSiteWeights, uint8_t* out) {
  // Each weight applies to a whole neighbour sum, and rounding happens once, at the end: a weight
  // of 64 on a diagonal sum of 400 adds 25600, which is 25 after the shift. Chroma and green sites
  // need separate weights because their neighbours differ in colour.
  const auto grey = [](const auto& sums, const Neighbourhood<int>& weights) QX_INLINED {
    return WeightedSum()
        .Add(sums.centre, weights.centre)
        .Add(sums.horizontal, weights.horizontal)
        .Add(sums.vertical, weights.vertical)
        .Add(sums.diagonal, weights.diagonal)
        .ToBytes();
  };
  return ForEachInnerVector(rows, [&](int x) QX_INLINED {
    const auto sites = Around(rows, x);
    hn::StoreU(
        Join<uint8_t>(grey(sites.even, chromaSiteWeights), grey(sites.odd, greenSiteWeights)),
        SampleTag<uint8_t>(), out + x);
  });
}

// Calls `put` with the first column and the colours of each vector of grouped pixels.
template <typename Put>
HWY_INLINE Columns ForEachGroupVector(const Rows8 rows, Columns groups, const Rgb<int>& factors,
                                      Put put) {
  // Interpolate has already rounded, so the gain multiplies whole values. The plain loop drops the
  // fraction for the rest of the groups to match this.
  const LaneGains<uint8_t, 0> amplify(factors, 255);
  // `groups` serves only as a range here. A vector may straddle two groups, as no pixel depends on
  // another.
  return ForEachVector<uint8_t>(groups, rows.parity, [&](int x) QX_INLINED {
    const auto sites = Interpolate(rows, x);
    put(x, Pair<Rgb<Wide<uint8_t>>>{amplify(sites.even), amplify(sites.odd)});
  });
}

Columns GroupedRGBx(const Rows8& rows, Columns groups, const Rgb<int>& factors, uint8_t* out) {
  return ForEachGroupVector(rows, groups, factors, [out](int x, const auto& sites) QX_INLINED {
    const SampleTag<uint8_t> d;
    const auto [red, green, blue] = Join<uint8_t>(sites);
    // The bytes lie in memory as blue, green, red and 0.
    hn::StoreInterleaved4(blue, green, red, hn::Zero(d), d, out + kRGBxStride * x);
  });
}

Columns GroupedYUV(const Rows8& rows, Columns groups, const GroupConstants& constants,
                   uint8_t* out) {
  // The even lanes start at a chroma column, which is odd when column 0 is green. In that case
  // they take the weights at index 1, for V, and the odd lanes those at index 0, for U. Swapping
  // the two would exchange U and V in every second row.
  const int chromaColumn = IsGreenSite(rows.parity) ? 1 : 0;
  const Pair<Rgb<int>> weights{constants.chromaWeights[chromaColumn],
                               constants.chromaWeights[1 - chromaColumn]};
  const auto put = [=](int x, const auto& sites) QX_INLINED {
    const auto luma = Join<uint8_t>(WeightedSum().Add(sites.even, kLumaWeights).ToBytes(),
                                    WeightedSum().Add(sites.odd, kLumaWeights).ToBytes());
    const auto chroma =
        Join<uint8_t>(WeightedSum(kChromaOffset).Add(sites.even, weights.even).ToBytes(),
                      WeightedSum(kChromaOffset).Add(sites.odd, weights.odd).ToBytes());
    // Each pixel takes two bytes, luma first, so column x starts at byte 2 * x.
    hn::StoreInterleaved2(luma, chroma, SampleTag<uint8_t>(), out + 2 * x);
  };
  return ForEachGroupVector(rows, groups, constants.gainFactors, put);
}

#else  // Without vectors, all columns are left to the plain loops.

// Takes arguments of any kind, so the entry points below compile unchanged and report an empty
// range.
constexpr auto kNoColumns = [](const auto&...) { return Columns{}; };
constexpr auto Linear = kNoColumns, Grey = kNoColumns, WeightedGrey = kNoColumns,
               GroupedRGBx = kNoColumns, GroupedYUV = kNoColumns;

#endif

}  // namespace

// The entry points: the dispatch takes no templates.
Columns Linear8(const Rows8& rows, const Rgb<ByteTable>* tables, PackedRow<uint8_t> out) {
  return Linear(rows, tables, out);
}
Columns Linear16(const Rows16& rows, const Rgb<GainTable>* tables, PackedRow<uint16_t> out) {
  return Linear(rows, tables, out);
}
Columns Grey8(const Rows8& rows, uint8_t* out) { return Grey(rows, out); }
Columns Grey16(const Rows16& rows, uint16_t* out) { return Grey(rows, out); }
Columns WeightedGrey8(const Rows8& rows, const Neighbourhood<int>& chromaSiteWeights,
                      const Neighbourhood<int>& greenSiteWeights, uint8_t* out) {
  return WeightedGrey(rows, chromaSiteWeights, greenSiteWeights, out);
}
Columns GroupedRGBx8(const Rows8& rows, Columns groups, const Rgb<int>& factors, uint8_t* out) {
  return GroupedRGBx(rows, groups, factors, out);
}
Columns GroupedYUV8(const Rows8& rows, Columns groups, const GroupConstants& constants,
                    uint8_t* out) {
  return GroupedYUV(rows, groups, constants, out);
}

}  // namespace qx::bayer::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qx::bayer {

// The dispatch calls further down go through these tables, so every entry point needs its line
// here.
HWY_EXPORT(Linear8);
HWY_EXPORT(Linear16);
HWY_EXPORT(Grey8);
HWY_EXPORT(Grey16);
HWY_EXPORT(WeightedGrey8);
HWY_EXPORT(GroupedRGBx8);
HWY_EXPORT(GroupedYUV8);

Columns LinearVectors(const Rows8& rows, const Rgb<ByteTable>* tables,
                      PackedRow<std::uint8_t> out) {
  return HWY_DYNAMIC_DISPATCH(Linear8)(rows, tables, out);
}

Columns LinearVectors(const Rows16& rows, const Rgb<GainTable>* tables,
                      PackedRow<std::uint16_t> out) {
  return HWY_DYNAMIC_DISPATCH(Linear16)(rows, tables, out);
}

Columns GreyVectors(const Rows8& rows, std::uint8_t* out) {
  return HWY_DYNAMIC_DISPATCH(Grey8)(rows, out);
}

Columns GreyVectors(const Rows16& rows, std::uint16_t* out) {
  return HWY_DYNAMIC_DISPATCH(Grey16)(rows, out);
}

Columns WeightedGreyVectors(const Rows8& rows, const Neighbourhood<int>& chromaSiteWeights,
                            const Neighbourhood<int>& greenSiteWeights, std::uint8_t* out) {
  return HWY_DYNAMIC_DISPATCH(WeightedGrey8)(rows, chromaSiteWeights, greenSiteWeights, out);
}

Columns GroupedRGBxVectors(const Rows8& rows, Columns groups, const GroupConstants& constants,
                           std::uint8_t* out) {
  // Only the gain factors are passed on, so the chroma weights may stay zero for RGBx.
  return HWY_DYNAMIC_DISPATCH(GroupedRGBx8)(rows, groups, constants.gainFactors, out);
}

Columns GroupedYUVVectors(const Rows8& rows, Columns groups, const GroupConstants& constants,
                          std::uint8_t* out) {
  return HWY_DYNAMIC_DISPATCH(GroupedYUV8)(rows, groups, constants, out);
}

}  // namespace qx::bayer
#endif
