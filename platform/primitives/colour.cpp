/*
 * Conversions run through a chunk of three planes: the source layout is unpacked into it, a kernel
 * rewrites the planes in place, and the destination layout is packed from it. The kernels
 * therefore know nothing of packed or planar images, only how densely chroma is sampled. Because a
 * kernel's input and output share memory, the order of its loads and stores matters. The functions
 * after the kernels just pair a source side with a destination side, and the names at the end
 * publish them.
 */
#include "primitives/colour.h"

#include <bit>

#include "primitives/detail/chunk.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "primitives/colour.cpp"
#include <hwy/foreach_target.h>

#include "primitives/detail/vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace qx::primitives::HWY_NAMESPACE {
namespace {

// The 8-bit kernels calculate in 16-bit lanes. A lane is loaded with a pair of pixels, which costs
// no shuffle and lines the pair up with its 4:2:2 chroma.
static_assert(std::endian::native == std::endian::little);

using D = hn::ScalableTag<int16_t>;
using V = hn::Vec<D>;

constexpr D d;
// The most that 16-bit lanes allow: 255 x 128 = 32640 still fits below 32767, and one more bit
// would overflow.
constexpr int kFractionBits = 7;

struct Pair {
  V even, odd;
};

// Splits each 16-bit lane into its low byte, the even pixel, and its high byte, the odd one.
HWY_INLINE Pair LoadPairs(const uint8_t* samples) {
  const hn::RebindToUnsigned<D> du;
  const auto both = hn::LoadU(du, reinterpret_cast<const uint16_t*>(samples));
  return {hn::BitCast(d, hn::And(both, hn::Set(du, 0xFF))),
          hn::BitCast(d, hn::ShiftRight<8>(both))};
}

// For lanes that may have left the byte range. StorePairs needs this done first, since excess bits
// of the even pixel would spill into the odd one.
HWY_INLINE V Saturate(V v) { return hn::Min(hn::Max(v, hn::Zero(d)), hn::Set(d, 255)); }

// Both are bytes already.
HWY_INLINE void StorePairs(V even, V odd, uint8_t* samples) {
  hn::StoreU(hn::Or(even, hn::ShiftLeft<8>(odd)), d, reinterpret_cast<int16_t*>(samples));
}

// v x factor, rounded; the factor is below 1.
HWY_INLINE V Times(V v, double factor) {
  // The factor becomes a 15-bit fraction, 0.299 turning into 9798. A factor of 1 would need 32768,
  // which an int16_t cannot hold.
  return hn::MulFixedPoint15(v, hn::Set(d, static_cast<int16_t>(factor * 32768 + 0.5)));
}

HWY_INLINE V ToFixed(V v) { return hn::ShiftLeft<kFractionBits>(v); }
// Multiplying by 1/128 drops the fraction bits with rounding, where a plain shift would round
// down: 200, that is 1.56, gives 2.
HWY_INLINE V Rounded(V fixed) { return Times(fixed, 1.0 / (1 << kFractionBits)); }

// In fixed point, with U and V about 0.
struct Yuv {
  V y, u, v;
};

// Working from the differences to green keeps every grey exact.
HWY_INLINE Yuv ToYuv(V r, V g, V b) {
  r = ToFixed(r), g = ToFixed(g), b = ToFixed(b);
  // Since the weights sum to 1, G + 0.299 (R - G) + 0.114 (B - G) equals the usual sum with 0.587
  // G. For a grey both differences are 0, so Y is G itself and U and V are exactly 0.
  const V y = hn::Add(g, hn::Add(Times(hn::Sub(r, g), 0.299), Times(hn::Sub(b, g), 0.114)));
  return {y, Times(hn::Sub(b, y), 0.492), Times(hn::Sub(r, y), 0.877)};
}

// Clamping is needed because strong colours exceed a byte: pure red has V = 0.877 x (255 - 76.2),
// about 157, and 157 + 128 = 285 is stored as 255.
HWY_INLINE V StoredChroma(V fixed) {
  return Saturate(hn::Add(Rounded(fixed), hn::Set(d, kNeutralChroma)));
}

// Halves before adding, because the sum of two strong V values would overflow 16 bits. This loses
// at most one unit of 1/128.
HWY_INLINE V Mean(V a, V b) { return hn::Add(hn::ShiftRight<1>(a), hn::ShiftRight<1>(b)); }

// What stored chroma adds to Y in R, G and B.
HWY_INLINE std::array<V, 3> ChromaTerms(V u, V v) {
  u = hn::Sub(u, hn::Set(d, kNeutralChroma));
  v = hn::Sub(v, hn::Set(d, kNeutralChroma));
  // Factors above 1 do not fit Times, so the value is multiplied by 4 and the factor divided by 4.
  // Stored V 228 is 100 about zero, and 400 x 0.285 = 114.
  return {Times(hn::ShiftLeft<2>(v), 1.14 / 4),
          Rounded(hn::Neg(hn::Add(Times(ToFixed(u), 0.394), Times(ToFixed(v), 0.581)))),
          Times(hn::ShiftLeft<2>(u), 2.032 / 4)};
}

template <Chroma kChroma>
void RgbToYuvChunk(Chunk<uint8_t>& chunk, std::size_t pixels) {
  // With 5 pixels, entry 5 becomes a copy of entry 4, so the last chroma mean is that of the pixel
  // alone. The planes need room for this extra entry.
  if (kChroma == Chroma::kPerPair && pixels % 2 != 0) {
    for (auto& plane : chunk.planes) plane[pixels] = plane[pixels - 1];  // its own partner
  }
  const auto [p0, p1, p2] = chunk.Rows();
  // The last step may run past the pixel count, so the planes must have room up to a whole step.
  // Going forwards is right here: halved chroma lands at x / 2, never on colours still to be read.
  for (std::size_t x = 0; x < pixels; x += 2 * hn::Lanes(d)) {
    const Pair r = LoadPairs(p0 + x), g = LoadPairs(p1 + x), b = LoadPairs(p2 + x);
    const Yuv even = ToYuv(r.even, g.even, b.even), odd = ToYuv(r.odd, g.odd, b.odd);
    // Y needs no clamping, being a weighted mean of three bytes.
    StorePairs(Rounded(even.y), Rounded(odd.y), p0 + x);
    if constexpr (kChroma == Chroma::kPerPixel) {
      StorePairs(StoredChroma(even.u), StoredChroma(odd.u), p1 + x);
      StorePairs(StoredChroma(even.v), StoredChroma(odd.v), p2 + x);
    } else if constexpr (kChroma == Chroma::kPerPair) {
      StoreNarrow(StoredChroma(Mean(even.u, odd.u)), d, p1 + x / 2);
      StoreNarrow(StoredChroma(Mean(even.v, odd.v)), d, p2 + x / 2);
    }
  }
}

template <Chroma kChroma>
void YuvToRgbChunk(Chunk<uint8_t>& chunk, std::size_t pixels) {
  const auto planes = chunk.Rows();
  const std::size_t step = 2 * hn::Lanes(d);
  // Backwards, so that 4:2:2 chroma is read before the colours that take twice its room cover it.
  for (std::size_t x = hwy::RoundUpTo(pixels, step); x > 0;) {
    x -= step;
    const Pair y = LoadPairs(planes[0] + x);
    std::array<V, 3> even, odd;
    if constexpr (kChroma == Chroma::kPerPair) {
      // Each chroma lane serves both pixels of its pair, so the terms are calculated once and used
      // twice.
      even = odd = ChromaTerms(LoadWide(d, planes[1] + x / 2), LoadWide(d, planes[2] + x / 2));
    } else {
      const Pair u = LoadPairs(planes[1] + x), v = LoadPairs(planes[2] + x);
      even = ChromaTerms(u.even, v.even);
      odd = ChromaTerms(u.odd, v.odd);
    }
    for (std::size_t c = 0; c < 3; ++c) {
      StorePairs(Saturate(hn::Add(y.even, even[c])), Saturate(hn::Add(y.odd, odd[c])),
                 planes[c] + x);
    }
  }
}

// Only the first plane is written; the grey destination takes nothing else.
void DeepGreyChunk(Chunk<uint16_t>& chunk, std::size_t pixels) {
  constexpr uint32_t kRed = 19595, kGreen = 38470, kBlue = 7471;  // their sum is 2^16
  auto& [r, g, b] = chunk.planes;
  for (std::size_t x = 0; x < pixels; ++x) {
    // Adding 0x8000 rounds to nearest. The largest sum, 65535 x 65536 + 32768, still fits in 32
    // bits, and a grey comes back unchanged.
    r[x] = static_cast<uint16_t>((kRed * r[x] + kGreen * g[x] + kBlue * b[x] + 0x8000) >> 16);
  }
}

}  // namespace
}  // namespace qx::primitives::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qx::primitives {
namespace {

using Rgb = C3<uint8_t>;
using Source = ImageView<const uint8_t>;
using Destination = ImageView<uint8_t>;
using SourcePlanes = PlaneViews<const uint8_t, 3>;
using DestinationPlanes = PlaneViews<uint8_t, 3>;

template <Chroma kChroma>
PrimitiveStatus RgbToYuv(const auto& source, const auto& destination) {
  return PassThroughChunks<uint8_t>(source, destination, QX_KERNEL(RgbToYuvChunk<kChroma>));
}

template <Chroma kChroma>
PrimitiveStatus YuvToRgb(const auto& source, const auto& destination) {
  return PassThroughChunks<uint8_t>(source, destination, QX_KERNEL(YuvToRgbChunk<kChroma>));
}

// Without chroma the kernel leaves just Y in the first plane, which is the single plane the
// destination side receives.
template <typename L>
PrimitiveStatus ToGrey(Source source, Destination grey) {
  return RgbToYuv<Chroma::kNone>(Packed<L>(source), PlanarSide<uint8_t, 1>{grey});
}

PrimitiveStatus ToDeepGrey(ImageView<const uint16_t> source, ImageView<uint16_t> grey) {
  return PassThroughChunks<uint16_t>(Packed<C3<uint16_t>>(source), PlanarSide<uint16_t, 1>{grey},
                                     QX_KERNEL(DeepGreyChunk));
}

PrimitiveStatus To444(Source rgb, Destination yuv) {
  return RgbToYuv<Chroma::kPerPixel>(Packed<Rgb>(rgb), Packed<Rgb>(yuv));
}

PrimitiveStatus From444(Source yuv, Destination rgb) {
  return YuvToRgb<Chroma::kPerPixel>(Packed<Rgb>(yuv), Packed<Rgb>(rgb));
}

PrimitiveStatus ToPacked422(Source rgb, Destination yuv) {
  return RgbToYuv<Chroma::kPerPair>(Packed<Rgb>(rgb), Packed422(yuv));
}

PrimitiveStatus FromPacked422(Source yuv, Destination rgb) {
  return YuvToRgb<Chroma::kPerPair>(Packed422(yuv), Packed<Rgb>(rgb));
}

// The width is taken from the RGB image, as it counts pixels; a chroma plane holds only half as
// many entries.
PrimitiveStatus ToPlanar422(Source rgb, const DestinationPlanes& yuv) {
  return RgbToYuv<Chroma::kPerPair>(Packed<Rgb>(rgb), Planar422Side(yuv, rgb.width));
}

// Here the Y plane supplies the pixel count, again because the chroma planes are narrower.
template <typename L>
PrimitiveStatus FromPlanar422(const SourcePlanes& yuv, Destination rgb) {
  return YuvToRgb<Chroma::kPerPair>(Planar422Side(yuv, yuv[0].width), Packed<L>(rgb));
}

PrimitiveStatus PlanesToPlanar422(const SourcePlanes& rgb, const DestinationPlanes& yuv) {
  return RgbToYuv<Chroma::kPerPair>(PlanarSide<const uint8_t, 3>{rgb},
                                    Planar422Side(yuv, rgb[0].width));
}

PrimitiveStatus PlanesFromPlanar422(const SourcePlanes& yuv, const DestinationPlanes& rgb) {
  return YuvToRgb<Chroma::kPerPair>(Planar422Side(yuv, yuv[0].width), PlanarSide<uint8_t, 3>{rgb});
}

}  // namespace
}  // namespace qx::primitives

namespace qx {

using namespace primitives;

QX_PRIMITIVE(ippiRGBToGray_8u_C3C1R, ToGrey<Rgb>);
QX_PRIMITIVE(ippiRGBToGray_8u_AC4C1R, ToGrey<AC4>);
QX_PRIMITIVE(ippiRGBToGray_16u_C3C1R, ToDeepGrey);

QX_PRIMITIVE(ippiRGBToYUV_8u_C3R, To444);
QX_PRIMITIVE(ippiRGBToYUV422_8u_C3C2R, ToPacked422);
QX_PRIMITIVE(ippiRGBToYUV422_8u_C3P3R, ToPlanar422);
QX_PRIMITIVE(ippiRGBToYUV422_8u_P3R, PlanesToPlanar422);

QX_PRIMITIVE(ippiYUVToRGB_8u_C3R, From444);
QX_PRIMITIVE(ippiYUV422ToRGB_8u_C2C3R, FromPacked422);
QX_PRIMITIVE(ippiYUV422ToRGB_8u_P3C3R, FromPlanar422<Rgb>);
QX_PRIMITIVE(ippiYUV422ToRGB_8u_P3AC4R, FromPlanar422<AC4>);
QX_PRIMITIVE(ippiYUV422ToRGB_8u_P3R, PlanesFromPlanar422);

}  // namespace qx
#endif
