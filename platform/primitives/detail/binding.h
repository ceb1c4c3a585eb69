// What the definitions of all primitives share: pixel layouts, argument checks and the naming.
#pragma once

#include <cstddef>
#include <limits>

#include "primitives/types.h"

// Defines the primitive `name`, which a header has declared, as the given function.
#define QX_PRIMITIVE(name, ...) constinit decltype(name) name = {#name, __VA_ARGS__}

namespace qx::primitives {

// Pixels of kStrideSamples interleaved samples, of which a call addresses the first kUsedSamples.
template <typename SampleType, std::size_t kStrideSamples,
          std::size_t kUsedSamples = kStrideSamples>
struct Layout {
  using Sample = SampleType;
  static constexpr std::size_t kStride = kStrideSamples;
  static constexpr std::size_t kChannels = kUsedSamples;
  static constexpr bool kHasGaps = kChannels < kStride;
};

template <typename Sample>
using C1 = Layout<Sample, 1>;
template <typename Sample>
using C3 = Layout<Sample, 3>;
template <typename Sample>
using C4 = Layout<Sample, 4>;
using AC4 = Layout<uint8_t, 4, 3>;
template <typename Sample, std::size_t kStride>
using OneOf = Layout<Sample, kStride, 1>;

template <typename L>
using SampleOf = typename L::Sample;
template <typename L>
using SourceOf = ImageView<const SampleOf<L>>;
template <typename L>
using ViewOf = ImageView<SampleOf<L>>;

template <typename Sample>
inline constexpr Sample kMaxSample = std::numeric_limits<Sample>::max();

inline constexpr uint8_t kNeutralChroma = 128;

// The shifts that a sample takes: from 0 to one bit fewer than it has.
template <typename Sample>
constexpr bool IsShift(int bits) {
  return bits >= 0 && bits < std::numeric_limits<Sample>::digits;
}

inline bool IsEmpty(RegionSize size) { return size.width < 1 || size.height < 1; }

template <typename Sample>
RegionSize SizeOf(const ImageView<Sample>& view) {
  return {view.width, view.height};
}

// Checks the region, which is the size of the first view, and the data and pitch of all.
template <typename First, typename... Others>
PrimitiveStatus CheckViews(const ImageView<First>& first, const ImageView<Others>&... others) {
  if (!first.data || (!others.data || ...)) return kPrimitiveNullPointer;
  if (IsEmpty(SizeOf(first))) return kPrimitiveBadSize;
  if (first.pitch < 1 || ((others.pitch < 1) || ...)) return kPrimitiveBadStep;
  return kPrimitiveOk;
}

// The same for a call that fills a block of the destination's lines and was prepared for two sizes.
template <typename Sample>
PrimitiveStatus CheckBlock(ImageView<const Sample> source, ImageView<Sample> block, int firstLine,
                           RegionSize sourceSize, RegionSize destinationSize) {
  if (IsEmpty(sourceSize)) return kPrimitiveNullPointer;
  if (const PrimitiveStatus status = CheckViews(source, block)) return status;
  if (IsEmpty(SizeOf(block))) return kPrimitiveBadSize;
  const bool fits = SizeOf(source) == sourceSize && block.width == destinationSize.width &&
                    firstLine >= 0 && firstLine <= destinationSize.height - block.height;
  return fits ? kPrimitiveOk : kPrimitiveBadArgument;
}

// Checks the views and calls `row(width, a line of each view...)` for every line.
template <typename RowFunction, typename First, typename... Others>
PrimitiveStatus ForEachRow(const RowFunction& row, const ImageView<First>& first,
                           const ImageView<Others>&... others) {
  if (const PrimitiveStatus status = CheckViews(first, others...)) return status;
  const auto width = static_cast<std::size_t>(first.width);
  for (int y = 0; y < first.height; ++y) row(width, first.Row(y), others.Row(y)...);
  return kPrimitiveOk;
}

// What the query for a work buffer reports where none is needed: a size that can be allocated.
inline constexpr std::size_t kTokenBufferSize = 1;

}  // namespace qx::primitives
