// The colour twist.

#include <algorithm>

#include "primitives/colour.h"
#include "primitives/detail/chunk.h"

#undef HWY_TARGET_INCLUDE
// Highway compiles the kernels below once per target by including this path repeatedly.
#define HWY_TARGET_INCLUDE "primitives/colour_twist.cpp"
#include <hwy/foreach_target.h>

#include "primitives/detail/pixel_quads-inl.h"
#include "primitives/detail/vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace qx::primitives::HWY_NAMESPACE {
namespace {

// The order of the operations is part of the result. Each product and each sum rounds on its own;
// fused or reordered additions could round differently and change a sample near a tie.
template <typename D>
HWY_INLINE hn::Vec<D> Twisted(D d, const std::array<float, 4>& row, const hn::Vec<D> (&in)[3]) {
  auto sum = hn::Mul(hn::Set(d, row[0]), in[0]);
  sum = hn::Add(sum, hn::Mul(hn::Set(d, row[1]), in[1]));
  sum = hn::Add(sum, hn::Mul(hn::Set(d, row[2]), in[2]));
  return hn::Add(sum, hn::Set(d, row[3]));
}

// Twists the pixels whose three channels start at `channels`.
template <typename D, typename Sample>
HWY_INLINE void TwistAt(D d, const TwistCoefficients& m, PlaneRows<Sample, 3> channels) {
  // Loads all three channels before the first store, because each output depends on all the former
  // values and the stores overwrite them.
  const hn::Vec<D> in[] = {LoadWide(d, channels[0]), LoadWide(d, channels[1]),
                           LoadWide(d, channels[2])};
  for (std::size_t i = 0; i < 3; ++i) StoreNarrow(Twisted(d, m[i], in), d, channels[i]);
}

// The matrix comes as a copy, which the stores cannot alias and which so stays in registers.
template <typename Sample>
void TwistChunk(Chunk<Sample>& chunk, std::size_t pixels, const TwistCoefficients m) {
  const hn::ScalableTag<float> d;
  const auto [c0, c1, c2] = chunk.Rows();
  // The last step may process lanes beyond the pixel count, so the chunk must have room for a
  // whole vector there.
  for (std::size_t x = 0; x < pixels; x += hn::Lanes(d)) {
    TwistAt(d, m, std::array{c0 + x, c1 + x, c2 + x});
  }
}

// Packed bytes are the common case, and need no planes: a shuffle both picks and widens a channel.
template <typename L>
void TwistRow(std::size_t pixels, uint8_t* line, const TwistCoefficients m) {
#if HWY_TARGET != HWY_SCALAR
  using Quads = PixelQuads<L::kStride>;
  const typename Quads::D words;
  const hn::ScalableTag<float> d;
  typename Quads::V pick[3], place[3];
  for (std::size_t c = 0; c < 3; ++c) {
    // Puts channel c of each pixel in the low byte of its own 32-bit lane and zeroes the rest. For
    // stride 3 and c = 1, bytes 0, 4, 8 and 12 come from bytes 1, 4, 7 and 10.
    pick[c] = Quads::Shuffle([=](std::size_t i) -> std::size_t {
      return i % 4 == 0 ? i / 4 * L::kStride + c : Quads::kZero;
    });
    // The reverse of pick: the low byte of lane n returns to channel c of pixel n, with zeros
    // elsewhere, so that the three channels can be merged with Or.
    place[c] = Quads::Shuffle([=](std::size_t i) -> std::size_t {
      return i % L::kStride == c ? i / L::kStride * 4 : Quads::kZero;
    });
  }
  // Four vectors of 32-bit lanes hold as many pixels as one vector has bytes, so a run covers
  // kBytes pixels.
  constexpr std::size_t kRunBytes = Quads::kBytes * L::kStride;
  const auto twistRun = [&](uint8_t * run) HWY_ATTR __attribute__((always_inline)) {
    typename Quads::V quads[4];
    HWY_UNROLL(4)
    for (std::size_t k = 0; k < 4; ++k) {
      const auto before = Quads::Load(run, k);
      hn::Vec<decltype(d)> in[3];
      for (std::size_t c = 0; c < 3; ++c) {
        const auto channel = hn::TableLookupBytesOr0(before, pick[c]);
        in[c] = hn::ConvertTo(d, hn::BitCast(hn::RebindToSigned<decltype(d)>(), channel));
      }
      // In a layout with gaps the fourth byte of each pixel is carried over from the input.
      // Otherwise the vector starts at zero and is filled by the channels alone.
      quads[k] = hn::And(before, hn::Set(words, L::kHasGaps ? 0xFF000000 : 0));
      for (std::size_t c = 0; c < 3; ++c) {
        const auto after = hn::BitCast(words, RoundIntoLowBits<uint8_t>(d, Twisted(d, m[c], in)));
        quads[k] = hn::Or(quads[k], hn::TableLookupBytesOr0(after, place[c]));
      }
    }
    Quads::Store(quads, run);
  };
  std::size_t x = 0;
  // Works on whole runs only. What this loop leaves, whether from a short line or at the end of a
  // long one, goes through the buffer below.
  for (; x + Quads::kBytes <= WholePixels<L>(pixels); x += Quads::kBytes) {
    PrefetchAhead(line + x * L::kStride, kRunBytes);
    twistRun(line + x * L::kStride);
  }
  if (x == pixels) return;
  // One by one, the few pixels left would cost a fifth of the line's time.
  HWY_ALIGN uint8_t rest[kRunBytes] = {};
  // Leaves out the gap after the last pixel, which may not belong to the line: 5 pixels with
  // stride 4 make 4 x 4 + 3 = 19 bytes.
  const std::size_t restBytes = (pixels - x - 1) * L::kStride + L::kChannels;
  std::copy_n(line + x * L::kStride, restBytes, rest);
  // A run always covers the full buffer. The zeros behind the copied pixels are twisted too, but
  // the copy back has the same length and drops them.
  twistRun(rest);
  std::copy_n(rest, restBytes, line + x * L::kStride);
#else
  for (std::size_t x = 0; x < pixels; ++x) {
    uint8_t* const pixel = line + x * L::kStride;
    // A tag of one lane keeps the loads and stores within a single pixel.
    TwistAt(hn::CappedTag<float, 1>(), m, std::array{pixel, pixel + 1, pixel + 2});
  }
#endif
}

}  // namespace
}  // namespace qx::primitives::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qx::primitives {
namespace {

// Works directly on the image's lines, and adds the matrix to the arguments that ForEachRow
// supplies.
template <typename L>
PrimitiveStatus TwistBytes(ImageView<uint8_t> image, const TwistCoefficients& matrix) {
  const auto kernel = QX_KERNEL(TwistRow<L>);
  return ForEachRow([&](auto... row) { kernel(row..., matrix); }, image);
}

template <typename Sample>
PrimitiveStatus TwistInChunks(const auto& image, const TwistCoefficients& matrix) {
  const auto kernel = QX_KERNEL(TwistChunk<Sample>);
  // The image is both source and destination, so each chunk is written back over the pixels it
  // came from.
  return PassThroughChunks<Sample>(
      image, image, [&](Chunk<Sample>& chunk, std::size_t count) { kernel(chunk, count, matrix); });
}

PrimitiveStatus TwistWords(ImageView<uint16_t> image, const TwistCoefficients& matrix) {
  return TwistInChunks<uint16_t>(Packed<C3<uint16_t>>(image), matrix);
}

PrimitiveStatus TwistPlanes(const PlaneViews<uint8_t, 3>& planes, const TwistCoefficients& matrix) {
  return TwistInChunks<uint8_t>(PlanarSide<uint8_t, 3>{planes}, matrix);
}

}  // namespace
}  // namespace qx::primitives

namespace qx {

using namespace primitives;

QX_PRIMITIVE(ippiColorTwist32f_8u_C3IR, TwistBytes<C3<uint8_t>>);
QX_PRIMITIVE(ippiColorTwist32f_8u_AC4IR, TwistBytes<AC4>);
QX_PRIMITIVE(ippiColorTwist32f_16u_C3IR, TwistWords);
QX_PRIMITIVE(ippiColorTwist32f_8u_IP3R, TwistPlanes);

}  // namespace qx
#endif
