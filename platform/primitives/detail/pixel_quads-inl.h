// Packed pixels of three or four bytes in vectors. Included once per instruction set.
#if defined(QX_PRIMITIVES_PIXEL_QUADS_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef QX_PRIMITIVES_PIXEL_QUADS_INL_H
#undef QX_PRIMITIVES_PIXEL_QUADS_INL_H
#else
#define QX_PRIMITIVES_PIXEL_QUADS_INL_H
#endif

#include "primitives/detail/vectors-inl.h"

#if HWY_TARGET != HWY_SCALAR
HWY_BEFORE_NAMESPACE();
namespace qx::primitives::HWY_NAMESPACE {

// A byte shuffle cannot cross a block of 16 bytes. To bring whole pixels within its reach, a vector
// holds four of them at the start of each block; four such vectors fill kStride vectors of memory.
template <std::size_t kStride>
class PixelQuads {
 public:
  using D = hn::ScalableTag<uint32_t>;
  using V = hn::Vec<D>;

  static constexpr std::size_t kWords = hn::MaxLanes(D());
  static constexpr std::size_t kBytes = 4 * kWords;

  // The shuffle that takes byte i of every block from its byte `from(i)`, or makes it 0 for kZero.
  static constexpr uint8_t kZero = 0x80;
  template <typename From>
  static HWY_INLINE V Shuffle(const From& from) {
    HWY_ALIGN uint8_t block[16];
    for (std::size_t i = 0; i < 16; ++i) block[i] = static_cast<uint8_t>(from(i));
    return hn::BitCast(D(), hn::LoadDup128(Bytes(), block));
  }

  // Vector k of the four.
  static HWY_INLINE V Load(const uint8_t* pixels, std::size_t k) {
    if constexpr (kStride == 4) return LoadWords(pixels + k * kBytes);
    // The last vector is loaded early, so as not to reach past the pixels.
    const std::size_t early = k == 3 ? kWords / 4 : 0;
    static constexpr Indices kSpread[] = {Spread(0), Spread(kWords / 4)};
    return Permute(LoadWords(pixels + 3 * k * kWords - 4 * early), kSpread[k == 3]);
  }

  static HWY_INLINE void Store(V (&quads)[4], uint8_t* pixels) {
    if constexpr (kStride == 3) {
      static constexpr Indices kGather[] = {Gather(0), Gather(1), Gather(2), Gather(3)};
      for (std::size_t k = 0; k < 4; ++k) quads[k] = Permute(quads[k], kGather[k]);
      for (std::size_t k = 0; k < 3; ++k) {
        quads[k] = hn::IfThenElse(hn::FirstN(D(), (3 - k) * kWords / 4), quads[k], quads[k + 1]);
      }
    }
    for (std::size_t k = 0; k < kStride; ++k) {
      hn::StoreU(hn::BitCast(Bytes(), quads[k]), Bytes(), pixels + k * kBytes);
    }
  }

 private:
  using Bytes = hn::ScalableTag<uint8_t>;
  using Indices = std::array<int32_t, kWords>;

  // Three words to each block.
  static constexpr Indices Spread(std::size_t first) {
    Indices from;
    for (std::size_t i = 0; i < kWords; ++i) from[i] = (first + i - i / 4) % kWords;
    return from;
  }

  // Back again, to the lanes that the words of vector k take in memory.
  static constexpr Indices Gather(std::size_t k) {
    Indices from;
    for (std::size_t i = 0; i < kWords; ++i) {
      from[(i + 3 * k * kWords / 4) % kWords] = (i + i / 3) % kWords;
    }
    return from;
  }

  static HWY_INLINE V LoadWords(const uint8_t* bytes) {
    return hn::BitCast(D(), hn::LoadU(Bytes(), bytes));
  }
  static HWY_INLINE V Permute(V v, const Indices& from) {
    return hn::TableLookupLanes(v, hn::SetTableIndices(D(), from.data()));
  }
};

}  // namespace qx::primitives::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
#endif

#endif
