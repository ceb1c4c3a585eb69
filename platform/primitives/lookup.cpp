/*
 * Replaces each sample of an image, in place, by the entry it indexes in its channel's table of a
 * LookupSpec. Apply checks the size of the tables, then gives whole rows of a single-channel image
 * to the kernel LookUpRow, while packed pixels pass through planar chunks so that each channel
 * meets its own table. The kernels are compiled once per instruction set; the part under HWY_ONCE
 * is compiled once and takes its kernel through QX_KERNEL.
 */
#include "primitives/lookup.h"

#include "primitives/detail/chunk.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "primitives/lookup.cpp"
#include <hwy/foreach_target.h>

#include "primitives/detail/vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace qx::primitives::HWY_NAMESPACE {
namespace {

// On narrower vectors than these the plain loop is as fast.
#define QX_SHUFFLE_LOOKUP (HWY_TARGET != HWY_SCALAR && HWY_MAX_BYTES >= 32)

#if QX_SHUFFLE_LOOKUP
// A byte shuffle looks up 16 entries by the low bits of the input; each higher bit then chooses
// between two halves of the table.
template <std::size_t kEntries, typename D, typename V = hn::Vec<D>>
HWY_INLINE V LookUp(D d, const uint8_t* table, V input, V lowBits) {
  // With 256 entries an input of 83 (0101 0011) takes the lower 128, then entries 64 to 127, 64 to
  // 95 and 80 to 95; its low bits, 3, give entry 83.
  if constexpr (kEntries == 16) {
    return hn::TableLookupBytes(hn::LoadDup128(d, table), lowBits);
  } else {
    constexpr std::size_t kHalf = kEntries / 2;
    return hn::IfThenElse(hn::TestBit(input, hn::Set(d, kHalf)),
                          LookUp<kHalf>(d, table + kHalf, input, lowBits),
                          LookUp<kHalf>(d, table, input, lowBits));
  }
}
#endif

template <typename Sample>
void LookUpRow(std::size_t count, Sample* HWY_RESTRICT samples, const Sample* HWY_RESTRICT table) {
  std::size_t i = 0;
#if QX_SHUFFLE_LOOKUP
  if constexpr (sizeof(Sample) == 1) {
    const hn::ScalableTag<uint8_t> d;
    for (; i + hn::Lanes(d) <= count; i += hn::Lanes(d)) {
      const auto input = hn::LoadU(d, samples + i);
      // The shuffle needs indices below 16, so the higher bits are masked off here and reach
      // LookUp only through `input`.
      hn::StoreU(LookUp<256>(d, table, input, hn::And(input, hn::Set(d, 15))), d, samples + i);
    }
  }
#endif
  for (; i < count; ++i) samples[i] = table[samples[i]];
}

}  // namespace
}  // namespace qx::primitives::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qx::primitives {
namespace {

template <typename L>
PrimitiveStatus Apply(ViewOf<L> image, const LookupSpec<SampleOf<L>>& spec) {
  using Sample = SampleOf<L>;
  constexpr std::size_t kEntries = std::size_t{kMaxSample<Sample>} + 1;
  if (spec.tables.empty()) return kPrimitiveNullPointer;
  // C3 with bytes needs 3 * 256 = 768 entries. Given these, no sample can index past its table, so
  // the kernel checks nothing.
  if (spec.tables.size() != L::kChannels * kEntries) return kPrimitiveBadArgument;
  const auto kernel = QX_KERNEL(LookUpRow<Sample>);
  if constexpr (L::kStride == 1) {
    return ForEachRow([&](auto... row) { kernel(row..., spec.tables.data()); }, image);
  } else {
    const auto mapPlanes = [&](Chunk<Sample>& chunk, std::size_t pixels) {
      for (std::size_t c = 0; c < L::kChannels; ++c) {
        kernel(pixels, chunk.planes[c], &spec.tables[c * kEntries]);
      }
    };
    return PassThroughChunks<Sample>(Packed<L>(image), Packed<L>(image), mapPlanes);
  }
}

}  // namespace
}  // namespace qx::primitives

namespace qx {

using namespace primitives;

QX_PRIMITIVE(ippiLUT_8u_C1IR, Apply<C1<uint8_t>>);
QX_PRIMITIVE(ippiLUT_8u_C3IR, Apply<C3<uint8_t>>);
QX_PRIMITIVE(ippiLUT_8u_AC4IR, Apply<AC4>);
QX_PRIMITIVE(ippiLUT_16u_C1IR, Apply<C1<uint16_t>>);
QX_PRIMITIVE(ippiLUT_16u_C3IR, Apply<C3<uint16_t>>);

}  // namespace qx
#endif
