#include "primitives/warp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ranges>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "primitives/warp.cpp"
#include <hwy/foreach_target.h>

#include "primitives/detail/vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace qx::primitives::HWY_NAMESPACE {
namespace {

// A slanted walk through the source uses little of each cache line it meets, so the destination is
// made in tiles, whose next lines use the rest.
constexpr int kTileWidth = 128;
constexpr int kTileHeight = 32;
constexpr int kPrefetchStep = 16;

// A source coordinate plus 0.5, along one destination line.
struct Coordinate {
  double slope = 0;
  double start = 0;

  double At(int x) const { return slope * x + start; }
};

struct Columns {
  int begin = 0;
  int end = 0;
};

// The columns of `within` where the coordinate lies in [0, length). Searching with the kernel's own
// arithmetic, which is monotonic, leaves no rounding that could lead outside the source.
Columns Inside(Coordinate coordinate, int length, Columns within) {
  const auto firstNot = [&](auto holds) {
    const auto columns = std::views::iota(within.begin, within.end);
    return *std::ranges::partition_point(columns, [&](int x) { return holds(coordinate.At(x)); });
  };
  const auto before = [&](double v) { return coordinate.slope >= 0 ? v < 0 : v >= length; };
  const auto notAfter = [&](double v) { return coordinate.slope >= 0 ? v < length : v >= 0; };
  return {firstNot(before), firstNot(notAfter)};
}

struct Walk {
  Coordinate x, y;
  Columns inside;
};

Walk WalkOf(const WarpSpec& spec, int line) {
  const auto& [forX, forY] = spec.inverse;
  const Coordinate x{forX[0], forX[1] * line + forX[2] + 0.5};
  const Coordinate y{forY[0], forY[1] * line + forY[2] + 0.5};
  const Columns insideX = Inside(x, spec.source.width, {0, spec.destination.width});
  return {x, y, Inside(y, spec.source.height, insideX)};
}

// Copies the pixels of at most a tile's columns, which all map into the source.
template <std::size_t kPixelBytes>
void Gather(ImageView<const uint8_t> source, const Walk walk, Columns columns, uint8_t* line) {
  const hn::ScalableTag<double> d;
  const hn::RebindToUnsigned<decltype(d)> integers;
  const int count = columns.end - columns.begin;
  const auto pitch = hn::Set(d, static_cast<double>(source.pitch));
  const auto exponent = hn::Set(d, 0x1p52);  // added to an integer, leaves it in the low bits
  HWY_ALIGN uint64_t offsets[kTileWidth];
  auto column = hn::Add(hn::Iota(d, 0), hn::Set(d, columns.begin));
  const auto floorAt = [&](Coordinate c) HWY_ATTR {
    return hn::Floor(hn::Add(hn::Mul(hn::Set(d, c.slope), column), hn::Set(d, c.start)));
  };
  for (int i = 0; i < count; i += hn::Lanes(d)) {
    const auto offset =
        hn::Add(hn::Mul(floorAt(walk.y), pitch), hn::Mul(floorAt(walk.x), hn::Set(d, kPixelBytes)));
    const auto bits = hn::Xor(hn::Add(offset, exponent), exponent);
    hn::Store(hn::BitCast(integers, bits), integers, offsets + i);
    column = hn::Add(column, hn::Set(d, hn::Lanes(d)));
  }
  // No prefetcher follows such a walk. Over a tile's lines, these few cover the next tile's source.
  const auto perTile = [](Coordinate c) -> std::size_t { return std::lrint(kTileWidth * c.slope); };
  const std::size_t toNextTile = perTile(walk.y) * source.pitch + perTile(walk.x) * kPixelBytes;
  for (int i = 0; i < count; i += kPrefetchStep)
    PrefetchAhead(source.data + offsets[i], 1, toNextTile);
  uint8_t* const first = line + columns.begin * kPixelBytes;
  HWY_UNROLL(8)
  for (int i = 0; i < count; ++i) {
    std::memcpy(first + i * kPixelBytes, source.data + offsets[i], kPixelBytes);
  }
}

template <std::size_t kPixelBytes>
void WarpBlock(ImageView<const uint8_t> source, ImageView<uint8_t> block, int firstLine,
               const WarpSpec& spec) {
  for (int top = 0; top < block.height; top += kTileHeight) {
    const ImageView<uint8_t> band = block.Lines(top, std::min(kTileHeight, block.height - top));
    std::array<Walk, kTileHeight> walks;
    for (int y = 0; y < band.height; ++y) {
      walks[y] = WalkOf(spec, firstLine + top + y);
      const auto [begin, end] = walks[y].inside;
      std::memset(band.Row(y), 0, begin * kPixelBytes);
      std::memset(band.Row(y) + end * kPixelBytes, 0, (band.width - end) * kPixelBytes);
    }
    for (int left = 0, right = 0; left < band.width; left = right) {
      right = left + std::min(kTileWidth, band.width - left);
      for (int y = 0; y < band.height; ++y) {
        const Columns inside = walks[y].inside;
        const Columns part{std::max(inside.begin, left), std::min(inside.end, right)};
        if (part.begin < part.end) Gather<kPixelBytes>(source, walks[y], part, band.Row(y));
      }
    }
  }
}

}  // namespace
}  // namespace qx::primitives::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qx::primitives {
namespace {

template <typename L>
PrimitiveStatus Warp(SourceOf<L> source, ViewOf<L> block, int firstLine, const WarpSpec& spec) {
  if (const auto status = CheckBlock(source, block, firstLine, spec.source, spec.destination)) {
    return status;
  }
  QX_KERNEL(WarpBlock<L::kStride * sizeof(SampleOf<L>)>)
  ({reinterpret_cast<const uint8_t*>(source.data), source.pitch, source.width, source.height},
   {reinterpret_cast<uint8_t*>(block.data), block.pitch, block.width, block.height}, firstLine,
   spec);
  return kPrimitiveOk;
}

}  // namespace
}  // namespace qx::primitives

namespace qx {

using namespace primitives;

QX_PRIMITIVE(ippiWarpAffineNearest_8u_C1R, Warp<C1<uint8_t>>);
QX_PRIMITIVE(ippiWarpAffineNearest_8u_C3R, Warp<C3<uint8_t>>);
QX_PRIMITIVE(ippiWarpAffineNearest_8u_C4R, Warp<C4<uint8_t>>);
QX_PRIMITIVE(ippiWarpAffineNearest_16u_C1R, Warp<C1<uint16_t>>);
QX_PRIMITIVE(ippiWarpAffineNearest_16u_C3R, Warp<C3<uint16_t>>);

}  // namespace qx
#endif
