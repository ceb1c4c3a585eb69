/*
 * Makes a block of destination lines from a source image, using the positions and weights prepared
 * in a ResizeSpec. After the checks, a line kernel produces one line at a time: PickLine copies
 * the nearest pixels, while InterpolateLine goes tile by tile, blending source lines into floats,
 * then columns, and rounding only at the end. Resize422 runs the same kernels separately over Y, U
 * and V, each seen as one channel with gaps. The rows of the spec are counted from the top of the
 * whole destination, hence `firstLine`.
 */
#include "primitives/resize.h"

#include <algorithm>
#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "primitives/resize.cpp"
#include <hwy/foreach_target.h>

#include "primitives/detail/vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace qx::primitives::HWY_NAMESPACE {
namespace {

// A destination line is made in tiles that fit the first-level cache: the source lines are blended
// into floats, which is the same for every sample and so fills whole vectors, then the columns.
constexpr std::size_t kTileSamples = 2048;
// Room for the taps and the vectors that reach past a tile.
constexpr std::size_t kTileSlack = 16 + 2 * hn::MaxLanes(hn::ScalableTag<float>());

template <typename Sample, std::size_t kTaps>
void BlendLines(const std::array<const Sample*, kTaps> lines,
                const std::array<float, kTaps> weights, std::size_t first, std::size_t count,
                float* blended) {
  // `first` and `count` are in samples, not pixels. Channels and gaps are blended alike, since the
  // weights of a line hold for everything in it.
  ForEachVector<float>(count, [=](auto d, std::size_t i) HWY_ATTR {
    auto sum = hn::Mul(LoadWide(d, lines[0] + first + i), hn::Set(d, weights[0]));
    for (std::size_t t = 1; t < kTaps; ++t) {
      sum = hn::Add(sum, hn::Mul(LoadWide(d, lines[t] + first + i), hn::Set(d, weights[t])));
    }
    hn::StoreU(sum, d, blended + i);
  });
}

// The coefficients of a tile's columns.
template <std::size_t kTaps>
struct TileColumns {
  const int* first;  // the blended samples start at source column first[0]
  // One array per tap, indexed by the column within the tile, so that a vector can load the
  // weights of neighbouring columns at once.
  std::array<const float*, kTaps> weights;
  std::size_t count;
};

// With one channel the lanes are pixels. Goes on while their first taps lie within two vectors,
// that is unless the line shrinks to less than about half, and returns the number of pixels done.
template <std::size_t kTaps>
std::size_t BlendGreyColumns([[maybe_unused]] const float* blended,
                             [[maybe_unused]] const TileColumns<kTaps> columns,
                             [[maybe_unused]] float* result) {
  std::size_t x = 0;
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<float> d;
  const hn::RebindToSigned<decltype(d)> di;
  const int lanes = static_cast<int>(hn::Lanes(d));
  const int* const first = columns.first;
  // The columns must not descend: only then is the last offset the largest, and checking it covers
  // all lanes.
  for (; x + lanes <= columns.count && first[x + lanes - 1] - first[x] < 2 * lanes; x += lanes) {
    const auto offsets = hn::Sub(hn::LoadU(di, first + x), hn::Set(di, first[x]));
    // With 8 lanes, an offset of 11 is not near; its index is 11 & 7 = 3, and lane 3 of the vector
    // that starts 8 samples further on is sample 11.
    const auto isNear = hn::RebindMask(d, hn::Lt(offsets, hn::Set(di, lanes)));
    const auto indices = hn::IndicesFromVec(d, hn::And(offsets, hn::Set(di, lanes - 1)));
    const float* const window = blended + (first[x] - first[0]);
    auto sum = hn::Zero(d);
    for (std::size_t t = 0; t < kTaps; ++t) {
      // These loads take two full vectors whatever the offsets are, and so may run past the
      // blended samples into the slack that InterpolateLine has cleared.
      const auto near = hn::TableLookupLanes(hn::LoadU(d, window + t), indices);
      const auto far = hn::TableLookupLanes(hn::LoadU(d, window + t + lanes), indices);
      const auto weights = hn::LoadU(d, columns.weights[t] + x);
      sum = hn::Add(sum, hn::Mul(hn::IfThenElse(isNear, near, far), weights));
    }
    hn::StoreU(sum, d, result + x);
  }
#endif
  return x;
}

// A pixel of several channels is one vector, whose surplus lane the next pixel overwrites.
template <std::size_t kStride, std::size_t kChannels, std::size_t kTaps>
void BlendColumns(const float* blended, const TileColumns<kTaps> columns, float* result) {
  const hn::CappedTag<float, kChannels == 1 ? 1 : 4> d;
  const auto [first, weights, count] = columns;
  const int origin = first[0];
  std::size_t x = 0;
  if constexpr (kStride == 1) x = BlendGreyColumns(blended, columns, result);
  HWY_UNROLL(4)
  for (; x < count; ++x) {
    // With four lanes this runs once per pixel. On the scalar target the tag has a single lane,
    // and the loop takes the channels one by one.
    for (std::size_t c = 0; c < kChannels; c += hn::Lanes(d)) {
      const float* taps = blended + (first[x] - origin) * kStride + c;
      auto sum = hn::Mul(hn::LoadU(d, taps), hn::Set(d, weights[0][x]));
      for (std::size_t t = 1; t < kTaps; ++t) {
        sum = hn::Add(sum, hn::Mul(hn::LoadU(d, taps + t * kStride), hn::Set(d, weights[t][x])));
      }
      // For three channels this writes a fourth float, so the pixels must be made in rising order;
      // that of the last pixel falls into the slack of `result`.
      hn::StoreU(sum, d, result + x * kChannels + c);
    }
  }
}

template <typename Sample>
void RoundSamples(const float* values, std::size_t count, Sample* samples) {
  ForEachVector<float>(count, [=](auto d, std::size_t i) HWY_ATTR {
    StoreNarrow(hn::LoadU(d, values + i), d, samples + i);
  });
}

template <typename L>
void StoreTile(const float* values, std::size_t pixels, SampleOf<L>* destination) {
  // The samples in the gaps belong to other channels, as in YUV 4:2:2, and must survive. The
  // results are therefore rounded into a buffer and then placed one at a time.
  if constexpr (L::kHasGaps) {
    static_assert(L::kChannels == 1);
    SampleOf<L> samples[kTileSamples];
    RoundSamples(values, pixels, samples);
    for (std::size_t x = 0; x < pixels; ++x) destination[x * L::kStride] = samples[x];
  } else {
    RoundSamples(values, pixels * L::kChannels, destination);
  }
}

template <typename L, typename Taps>
void InterpolateLine(SourceOf<L> source, const ResizeAxis& rows, int y, const ResizeAxis& columns,
                     SampleOf<L>* destination) {
  constexpr int kTaps = Taps::value;
  constexpr int kTilePixels = kTileSamples / L::kStride;
  std::array<const SampleOf<L>*, kTaps> lines;
  std::array<float, kTaps> lineWeights;
  for (int t = 0; t < kTaps; ++t) {
    // Taps below the last source line repeat it, so a source of one line serves all of them.
    lines[t] = source.Row(std::min(rows.first[y] + t, rows.sourceLength - 1));
    lineWeights[t] = rows.weights[t][y];
  }
  HWY_ALIGN float blended[kTileSamples + kTileSlack];
  HWY_ALIGN float result[kTileSamples + kTileSlack];
  const int* const first = columns.first.data();
  for (std::size_t x = 0, width = columns.first.size(); x < width;) {
    // This bounds the destination pixels of a tile, which matters when the line is enlarged; the
    // search below bounds the source columns, which matters when it shrinks.
    const int* const limit = first + std::min(x + kTilePixels, width);
    // A tile spans at most kTilePixels source columns, taps included. With one channel, two taps
    // and a step of 4 columns per pixel, first taps may lie up to 2046 columns on, which gives 512
    // pixels. The pixel at x itself always qualifies, so every round advances. The search relies
    // on columns that do not descend.
    const int* const end = std::partition_point(
        first + x, limit, [&](int column) { return column - first[x] <= kTilePixels - kTaps; });
    const std::size_t pixels = end - (first + x);
    // Cut at the end of the source line, so that BlendLines never reads beyond it, even where the
    // taps of the last columns would.
    const std::size_t span = std::min(end[-1] + kTaps, columns.sourceLength) - first[x];
    // The last pixel counts without its gap, which may lie outside the image: 10 columns at stride
    // 4 with one channel are 37 samples.
    const std::size_t samples = (span - 1) * L::kStride + L::kChannels;
    BlendLines(lines, lineWeights, first[x] * L::kStride, samples, blended);
    // Taps and whole vectors can read beyond the samples. The buffer is uninitialised, and a NaN
    // left there would spoil a sum even with a weight of 0.
    std::fill_n(blended + samples, kTileSlack, 0.0f);
    TileColumns<kTaps> tile{first + x, {}, pixels};
    for (int t = 0; t < kTaps; ++t) tile.weights[t] = &columns.weights[t][x];
    BlendColumns<L::kStride, L::kChannels>(blended, tile, result);
    StoreTile<L>(result, pixels, destination + x * L::kStride);
    x += pixels;
  }
}

}  // namespace
}  // namespace qx::primitives::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qx::primitives {
namespace {

using enum InterpolationType;

template <typename L>
void PickLine(SourceOf<L> source, const ResizeAxis& rows, int y, const ResizeAxis& columns,
              SampleOf<L>* destination) {
  const SampleOf<L>* const line = source.Row(rows.first[y]);
  for (const int column : columns.first) {
    // Copies only the channels, so the bytes in a gap keep what the destination held.
    std::memcpy(destination, line + column * L::kStride, L::kChannels * sizeof(SampleOf<L>));
    destination += L::kStride;
  }
}

template <typename... Arguments>
auto InterpolationKernel() {
  // A macro splits its arguments at commas outside parentheses; a pack passes several template
  // arguments without one.
  return QX_KERNEL(InterpolateLine<Arguments...>);
}

template <typename L, InterpolationType kType>
auto LineKernel() {
  if constexpr (kType == kNearest) {
    return PickLine<L>;
  } else {
    // Cubic blends four lines and four columns, linear two of each. The number is a type, so the
    // loops over the taps have constant bounds.
    return InterpolationKernel<L, std::integral_constant<int, kType == kCubic ? 4 : 2>>();
  }
}

template <typename Sample>
PrimitiveStatus Check(ImageView<const Sample> source, ImageView<Sample> block, int firstLine,
                      const ResizeSpec& spec, InterpolationType type, bool yuv422) {
  const ResizeSpec::Parameters& prepared = spec.parameters;
  if (auto status = CheckBlock(source, block, firstLine, prepared.source, prepared.destination)) {
    return status;
  }
  // The number of taps is fixed by the primitive, so the weights must have been prepared for the
  // same interpolation. The flag keeps the U and V columns, which only Resize422 reads, in step
  // with the primitive called.
  return prepared.interpolation == type && prepared.yuv422 == yuv422 ? kPrimitiveOk
                                                                     : kPrimitiveBadArgument;
}

template <typename L, InterpolationType kType>
PrimitiveStatus Resize(SourceOf<L> source, ViewOf<L> block, int firstLine, const ResizeSpec& spec) {
  if (const auto status = Check(source, block, firstLine, spec, kType, false)) return status;
  const auto kernel = LineKernel<L, kType>();
  for (int y = 0; y < block.height; ++y) {
    // `firstLine + y` selects the coefficients within the whole destination, whereas the block's
    // own rows start at 0.
    kernel(source, spec.lines, firstLine + y, spec.columns, block.Row(y));
  }
  return kPrimitiveOk;
}

template <InterpolationType kType>
PrimitiveStatus Resize422(ImageView<const uint8_t> source, ImageView<uint8_t> block, int firstLine,
                          const ResizeSpec& spec) {
  if (const auto status = Check(source, block, firstLine, spec, kType, true)) return status;
  constexpr int kU = 1, kV = 3;  // positions in Y0 U Y1 V
  // Y recurs every 2 bytes, U and V every 4. All three share the coefficients of the lines, as
  // each line carries all of them; only the columns differ.
  const auto luma = LineKernel<OneOf<uint8_t, 2>, kType>();
  const auto chroma = LineKernel<OneOf<uint8_t, 4>, kType>();
  for (int y = 0; y < block.height; ++y) {
    uint8_t* const line = block.Row(y);
    luma(source, spec.lines, firstLine + y, spec.columns, line);
    // Source and destination are both shifted by the channel's position, so the kernel finds its
    // samples at multiples of 4.
    chroma({source.data + kU, source.pitch}, spec.lines, firstLine + y, spec.columnsU, line + kU);
    // V sits in the second pixel of a pair, so a source one pixel wide has none to interpolate,
    // and the V samples listed in the spec become neutral.
    if (source.width > 1 && block.width > 1) {
      chroma({source.data + kV, source.pitch}, spec.lines, firstLine + y, spec.columnsV, line + kV);
    } else {
      for (std::size_t k = 0; k < spec.columnsV.first.size(); ++k)
        line[4 * k + kV] = kNeutralChroma;
    }
  }
  return kPrimitiveOk;
}

}  // namespace
}  // namespace qx::primitives

namespace qx {

using namespace primitives;

QX_PRIMITIVE(ippiResizeNearest_8u_C1R, Resize<C1<uint8_t>, kNearest>);
QX_PRIMITIVE(ippiResizeNearest_8u_C3R, Resize<C3<uint8_t>, kNearest>);
QX_PRIMITIVE(ippiResizeNearest_8u_C4R, Resize<C4<uint8_t>, kNearest>);
QX_PRIMITIVE(ippiResizeNearest_16u_C1R, Resize<C1<uint16_t>, kNearest>);
QX_PRIMITIVE(ippiResizeNearest_16u_C3R, Resize<C3<uint16_t>, kNearest>);
// The YUV 4:2:2 primitives accept only a spec prepared with yuv422 set, and the others refuse such
// a spec.
QX_PRIMITIVE(ippiResizeYUV422Nearest_8u_C2R, Resize422<kNearest>);

QX_PRIMITIVE(ippiResizeLinear_8u_C1R, Resize<C1<uint8_t>, kLinear>);
QX_PRIMITIVE(ippiResizeLinear_8u_C3R, Resize<C3<uint8_t>, kLinear>);
QX_PRIMITIVE(ippiResizeLinear_8u_C4R, Resize<C4<uint8_t>, kLinear>);
QX_PRIMITIVE(ippiResizeLinear_16u_C1R, Resize<C1<uint16_t>, kLinear>);
QX_PRIMITIVE(ippiResizeLinear_16u_C3R, Resize<C3<uint16_t>, kLinear>);
QX_PRIMITIVE(ippiResizeYUV422Linear_8u_C2R, Resize422<kLinear>);

QX_PRIMITIVE(ippiResizeCubic_8u_C1R, Resize<C1<uint8_t>, kCubic>);
QX_PRIMITIVE(ippiResizeCubic_8u_C3R, Resize<C3<uint8_t>, kCubic>);
QX_PRIMITIVE(ippiResizeCubic_8u_C4R, Resize<C4<uint8_t>, kCubic>);
QX_PRIMITIVE(ippiResizeCubic_16u_C1R, Resize<C1<uint16_t>, kCubic>);
QX_PRIMITIVE(ippiResizeCubic_16u_C3R, Resize<C3<uint16_t>, kCubic>);

}  // namespace qx
#endif
