/*
 * Moves samples between packed and planar pixel layouts and between 8 and 16 bits. The upper part
 * holds row kernels, which Highway compiles once per instruction set; the HWY_ONCE part is
 * compiled once and wraps them in functions that take whole views. A call enters through a public
 * name at the end, has its order or shift checked if it takes one, and then goes to ForEachRow, or
 * to PassThroughChunks for 4:2:2. Those check the views and walk the lines. Kernels therefore rely
 * on valid pointers and arguments and do no checks of their own.
 */
#include "primitives/copy.h"

#include <algorithm>

#include "primitives/detail/chunk.h"

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each further instruction set, so it must keep
// naming this very source file.
#define HWY_TARGET_INCLUDE "primitives/copy.cpp"
#include <hwy/foreach_target.h>

#include "primitives/detail/pixel_quads-inl.h"
#include "primitives/detail/vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace qx::primitives::HWY_NAMESPACE {
namespace {

#if HWY_TARGET != HWY_SCALAR

// These two do whole vectors of ReorderRow's work and return the number of pixels done.

template <typename From, typename To>
std::size_t ReorderByShuffle(std::size_t pixels, const uint8_t* source, uint8_t* destination,
                             const SwapOrder<To::kChannels> order) {
  using In = PixelQuads<From::kStride>;
  using Out = PixelQuads<To::kStride>;
  const hn::ScalableTag<uint8_t> bytes;
  const typename Out::D d;
  // Maps each output byte to the input byte that it takes. From C3 to AC4 with order {2, 1, 0},
  // output byte 4 is channel 0 of pixel 1 and takes input byte 1 * 3 + 2 = 5; output byte 7 falls
  // in the gap and becomes zero.
  const auto shuffle = In::Shuffle([&](std::size_t i) -> std::size_t {
    const std::size_t c = i % To::kStride;
    return c < To::kChannels ? i / To::kStride * From::kStride + order[c] : In::kZero;
  });
  std::size_t x = 0;
  // One round handles as many pixels as a vector has bytes, in four parts: with 16-byte vectors,
  // 16 pixels.
  for (; x + hn::Lanes(bytes) <= pixels; x += hn::Lanes(bytes)) {
    uint8_t* const to = destination + x * To::kStride;
    PrefetchAhead(source + x * From::kStride, hn::Lanes(bytes) * From::kStride);
    PrefetchAhead(to, hn::Lanes(bytes) * To::kStride);
    typename Out::V quads[4];
    HWY_UNROLL(4)
    for (std::size_t k = 0; k < 4; ++k) {
      quads[k] = hn::TableLookupBytesOr0(In::Load(source + x * From::kStride, k), shuffle);
      if constexpr (To::kHasGaps) {
        // The shuffle left zero in the fourth byte of each pixel, so OR-ing in the destination's
        // byte there restores it exactly.
        quads[k] = hn::OrAnd(quads[k], Out::Load(to, k), hn::Set(d, 0xFF000000));
      }
    }
    // Stores only after all four parts are loaded. Source and destination may be the same line,
    // and an earlier store could overwrite pixels still to be read.
    Out::Store(quads, to);
  }
  return x;
}

template <typename From, typename To>
std::size_t ReorderByChannel(std::size_t pixels, const SampleOf<From>* source,
                             SampleOf<To>* destination, const SwapOrder<To::kChannels> order) {
  const hn::ScalableTag<SampleOf<From>> d;
  std::size_t x = 0;
  for (; x + hn::Lanes(d) <= pixels; x += hn::Lanes(d)) {
    hn::Vec<decltype(d)> in[From::kStride], out[To::kStride];
    LoadPixels(d, source + x * From::kStride, in);
    // The store below covers the gaps too, so their samples are loaded first and written back as
    // they were. Another thread must not write other channels of the same line meanwhile, or its
    // values could be lost.
    if constexpr (To::kHasGaps) LoadPixels(d, destination + x * To::kStride, out);
    // With a single destination channel the index is a constant 0, because the view's data already
    // points at the wanted sample.
    for (std::size_t c = 0; c < To::kChannels; ++c) out[c] = in[To::kChannels > 1 ? order[c] : 0];
    StorePixels(out, d, destination + x * To::kStride);
  }
  return x;
}

#endif

// Destination channel k becomes source channel order[k]. The two lines may be the same.
template <typename From, typename To>
void ReorderRow(std::size_t pixels, const SampleOf<From>* source, SampleOf<To>* destination,
                const SwapOrder<To::kChannels> order) {
  std::size_t x = 0;
#if HWY_TARGET != HWY_SCALAR
  // Byte pixels of several channels need one table lookup per vector; 16-bit samples and single
  // channels are separated into one vector per channel instead. Either way the kernel gets only
  // the count that WholePixels allows.
  if constexpr (sizeof(SampleOf<To>) == 1 && To::kChannels > 1) {
    x = ReorderByShuffle<From, To>(WholePixels<From, To>(pixels), source, destination, order);
  } else {
    x = ReorderByChannel<From, To>(WholePixels<From, To>(pixels), source, destination, order);
  }
#endif
  // Finishes the pixels that the vectors left over, or does the whole line on the scalar target.
  // With 16-byte vectors and 50 byte pixels allowed, x starts at 48.
  for (; x < pixels; ++x) {
    SampleOf<To> pixel[To::kChannels];
    // Collects the whole pixel before writing any of it. In place with order {2, 1, 0}, writing
    // directly would replace sample 0 before channel 2 had read it.
    for (std::size_t c = 0; c < To::kChannels; ++c) pixel[c] = source[x * From::kStride + order[c]];
    for (std::size_t c = 0; c < To::kChannels; ++c) destination[x * To::kStride + c] = pixel[c];
  }
}

void WidenRow(std::size_t count, const uint8_t* source, uint16_t* destination) {
  // Highway requires HWY_ATTR on a lambda, which does not reliably take over the target attributes
  // of the function around it.
  ForEachVector<uint16_t>(count, [=](auto d, std::size_t i) HWY_ATTR {
    hn::StoreU(LoadWide(d, source + i), d, destination + i);
  });
}

void NarrowRow(std::size_t count, const uint16_t* source, uint8_t* destination, int shift) {
  ForEachVector<uint16_t>(count, [=](auto d, std::size_t i) HWY_ATTR {
    PrefetchAhead(source + i);
    PrefetchAhead(destination + i);
    // Shifts first and limits afterwards: with shift 2, 1000 becomes 250, while 1100 becomes 275
    // and is stored as 255.
    StoreNarrow(hn::ShiftRightSame(hn::LoadU(d, source + i), shift), d, destination + i);
  });
}

}  // namespace
}  // namespace qx::primitives::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qx::primitives {
namespace {

// Takes the From and To layouts as one pack, since the preprocessor would split ReorderRow<From,
// To> at its comma into two macro arguments.
template <typename... Layouts>
auto ReorderKernel() {
  return QX_KERNEL(ReorderRow<Layouts...>);
}

template <typename From, typename To>
PrimitiveStatus Reorder(SourceOf<From> source, ViewOf<To> destination,
                        const SwapOrder<To::kChannels>& order) {
  // Bounds the entries by the channels the source layout addresses, not by its stride: AC4 refuses
  // entry 3. The kernels index with these values unchecked. This test precedes the view checks, so
  // a bad order is reported even when a pointer is null too.
  const auto isChannel = [](int channel) { return channel >= 0 && channel < int{From::kChannels}; };
  if (!std::ranges::all_of(order, isChannel)) return kPrimitiveBadArgument;
  // Chosen once per call rather than once per line.
  const auto kernel = ReorderKernel<From, To>();
  return ForEachRow([&](auto... row) { kernel(row..., order); }, source, destination);
}

template <typename L>
PrimitiveStatus ReorderInPlace(ViewOf<L> image, const SwapOrder<L::kChannels>& order) {
  // Passing one image twice works only because the reorder kernels finish reading a group of
  // pixels before they store it.
  return Reorder<L, L>(image, image, order);
}

template <typename From, typename To>
PrimitiveStatus CopyChannels(SourceOf<From> source, ViewOf<To> destination) {
  // Builds the order {0, 1, 2, ...}. The destination layout must not address more channels than
  // the source, or Reorder refuses the call.
  SwapOrder<To::kChannels> unchanged;
  for (std::size_t c = 0; c < unchanged.size(); ++c) unchanged[c] = static_cast<int>(c);
  return Reorder<From, To>(source, destination, unchanged);
}

// To take channel 1 of C3 pixels, the caller passes data + 1; the layout then steps by three
// samples and uses one.
template <typename Sample, std::size_t kStride>
constexpr auto kExtract = CopyChannels<OneOf<Sample, kStride>, C1<Sample>>;

template <typename Sample, std::size_t kStride>
constexpr auto kInsert = CopyChannels<C1<Sample>, OneOf<Sample, kStride>>;

template <typename Sample>
PrimitiveStatus Copy(ImageView<const Sample> source, ImageView<Sample> destination) {
  const auto row = [](std::size_t count, auto* from, auto* to) { std::copy_n(from, count, to); };
  return ForEachRow(row, source, destination);
}

template <typename L>
PrimitiveStatus Split(SourceOf<L> source, const PlaneViews<SampleOf<L>, L::kChannels>& planes) {
  const auto row = [](std::size_t pixels, auto* packed, auto*... lines) {
    // The braces gather the lines into an array in plane order, so line k receives channel k.
    Interleaving<L>::Split(packed, {lines...}, pixels);
  };
  return std::apply([&](auto... views) { return ForEachRow(row, source, views...); }, planes);
}

template <typename L>
PrimitiveStatus Merge(const PlaneViews<const SampleOf<L>, L::kChannels>& planes,
                      ViewOf<L> destination) {
  const auto row = [](std::size_t pixels, auto* packed, auto*... lines) {
    Interleaving<L>::Merge({lines...}, packed, pixels);
  };
  // ForEachRow takes the region from its first view, which here is the packed one. The size of the
  // planes is therefore put in its place, and the destination's own width and height are not used.
  const ViewOf<L> region{destination.data, destination.pitch, planes[0].width, planes[0].height};
  return std::apply([&](auto... views) { return ForEachRow(row, region, views...); }, planes);
}

// Leaves the chunk as it is, so that PassThroughChunks only converts from one side's layout to the
// other's.
constexpr auto kKeepChunk = [](Chunk<uint8_t>&, std::size_t) {};

PrimitiveStatus Split422(ImageView<const uint8_t> source, const PlaneViews<uint8_t, 3>& planes) {
  return PassThroughChunks<uint8_t>(Packed422(source), Planar422Side(planes, source.width),
                                    kKeepChunk);
}

PrimitiveStatus Merge422(const PlaneViews<const uint8_t, 3>& planes,
                         ImageView<uint8_t> destination) {
  // The region comes from the Y plane. At width 5 there are two chroma entries, and the packed
  // line ends in Y4 and a repeated U1.
  return PassThroughChunks<uint8_t>(Planar422Side(planes, planes[0].width), Packed422(destination),
                                    kKeepChunk);
}

PrimitiveStatus Widen(ImageView<const uint8_t> source, ImageView<uint16_t> destination) {
  return ForEachRow(QX_KERNEL(WidenRow), source, destination);
}

PrimitiveStatus ShiftAndNarrow(ImageView<const uint16_t> source, ImageView<uint8_t> destination,
                               int shift) {
  // A shift by the full 16 bits or more is not defined for 16-bit lanes, so it must not reach the
  // kernel.
  if (!IsShift<uint16_t>(shift)) return kPrimitiveBadArgument;
  const auto kernel = QX_KERNEL(NarrowRow);
  return ForEachRow([&](auto... row) { kernel(row..., shift); }, source, destination);
}

PrimitiveStatus Narrow(ImageView<const uint16_t> source, ImageView<uint8_t> destination) {
  return ShiftAndNarrow(source, destination, 0);
}

template <typename L>
PrimitiveStatus Fill(ViewOf<L> image, SampleOf<L> value) {
  const auto row = [value](std::size_t pixels, SampleOf<L>* line) {
    // Writes one sample per stride and never touches those between, unlike kInsert, which reads
    // them and writes them back.
    for (std::size_t x = 0; x < pixels; ++x) line[x * L::kStride] = value;
  };
  return ForEachRow(row, image);
}

}  // namespace
}  // namespace qx::primitives

namespace qx {

using namespace primitives;

// constinit has these objects ready before any dynamic initialiser runs, so other static objects
// may call them.
QX_PRIMITIVE(ippiCopy_8u_C1R, Copy<uint8_t>);
QX_PRIMITIVE(ippiCopy_16u_C1R, Copy<uint16_t>);
QX_PRIMITIVE(ippiCopy_8u_AC4R, CopyChannels<AC4, AC4>);
QX_PRIMITIVE(ippiCopy_8u_C3AC4R, CopyChannels<C3<uint8_t>, AC4>);
QX_PRIMITIVE(ippiCopy_8u_AC4C3R, CopyChannels<AC4, C3<uint8_t>>);

QX_PRIMITIVE(ippiCopy_8u_C2C1R, kExtract<uint8_t, 2>);
QX_PRIMITIVE(ippiCopy_8u_C3C1R, kExtract<uint8_t, 3>);
QX_PRIMITIVE(ippiCopy_8u_C4C1R, kExtract<uint8_t, 4>);
QX_PRIMITIVE(ippiCopy_8u_C1C2R, kInsert<uint8_t, 2>);
QX_PRIMITIVE(ippiCopy_8u_C1C3R, kInsert<uint8_t, 3>);
QX_PRIMITIVE(ippiCopy_8u_C1C4R, kInsert<uint8_t, 4>);
QX_PRIMITIVE(ippiCopy_16u_C2C1R, kExtract<uint16_t, 2>);
QX_PRIMITIVE(ippiCopy_16u_C3C1R, kExtract<uint16_t, 3>);
QX_PRIMITIVE(ippiCopy_16u_C4C1R, kExtract<uint16_t, 4>);
QX_PRIMITIVE(ippiCopy_16u_C1C2R, kInsert<uint16_t, 2>);
QX_PRIMITIVE(ippiCopy_16u_C1C3R, kInsert<uint16_t, 3>);
QX_PRIMITIVE(ippiCopy_16u_C1C4R, kInsert<uint16_t, 4>);

QX_PRIMITIVE(ippiCopy_8u_C3P3R, Split<C3<uint8_t>>);
QX_PRIMITIVE(ippiCopy_8u_P3C3R, Merge<C3<uint8_t>>);
QX_PRIMITIVE(ippiCopy_8u_C4P4R, Split<C4<uint8_t>>);
QX_PRIMITIVE(ippiCopy_8u_P4C4R, Merge<C4<uint8_t>>);
QX_PRIMITIVE(ippiCopy_16u_C3P3R, Split<C3<uint16_t>>);
QX_PRIMITIVE(ippiCopy_16u_P3C3R, Merge<C3<uint16_t>>);
QX_PRIMITIVE(ippiYCbCr422_8u_C2P3R, Split422);
QX_PRIMITIVE(ippiYCbCr422_8u_P3C2R, Merge422);

QX_PRIMITIVE(ippiConvert_8u16u_C1R, Widen);
QX_PRIMITIVE(ippiConvert_16u8u_C1R, Narrow);
QX_PRIMITIVE(ippiConvert_16u8u_C1RSfs, ShiftAndNarrow);

QX_PRIMITIVE(ippiSet_8u_C1R, Fill<C1<uint8_t>>);
QX_PRIMITIVE(ippiSet_8u_C3CR, Fill<OneOf<uint8_t, 3>>);
QX_PRIMITIVE(ippiSet_16u_C3CR, Fill<OneOf<uint16_t, 3>>);

QX_PRIMITIVE(ippiSwapChannels_8u_C3IR, ReorderInPlace<C3<uint8_t>>);
QX_PRIMITIVE(ippiSwapChannels_8u_C4IR, ReorderInPlace<C4<uint8_t>>);
// AC4 addresses three channels, so the order has three entries from 0 to 2 and the fourth byte
// stays; the C4 form above can move all four.
QX_PRIMITIVE(ippiSwapChannels_8u_AC4R, Reorder<AC4, AC4>);
QX_PRIMITIVE(ippiSwapChannels_16u_C3R, Reorder<C3<uint16_t>, C3<uint16_t>>);

}  // namespace qx
#endif
