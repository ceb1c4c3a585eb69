// Lets a kernel that knows only planes serve every layout: a line passes in short pieces through a
// chunk of three planes, which stays in the first-level cache. Each layout is a side that can read
// into a chunk and write out of one.
#pragma once

#include <algorithm>
#include <tuple>

#include "primitives/detail/interleave.h"

namespace qx::primitives {

// Even, and a multiple of every vector length: a kernel may round its count up to whole vectors.
inline constexpr std::size_t kChunkPixels = 512;

// How many entries planes 1 and 2 of a YUV chunk hold. An incomplete last pair counts as a pair.
enum class Chroma { kNone, kPerPair, kPerPixel };

template <typename Sample>
struct Chunk {
  alignas(64) Sample planes[3][kChunkPixels] = {};

  PlaneRows<Sample, 3> Rows() { return {planes[0], planes[1], planes[2]}; }
  PlaneRows<const Sample, 3> Rows() const { return {planes[0], planes[1], planes[2]}; }
};

// `count` pixels of line y, from the even column x on.
struct Piece {
  int y = 0;
  std::size_t x = 0;
  std::size_t count = 0;

  bool IsOdd() const { return count % 2 != 0; }
  std::size_t Pairs() const { return count / 2; }
};

// The template argument `Sample` of a side is const where it is only read.

template <typename L, typename Sample>
struct PackedSide {
  PlaneViews<Sample, 1> views;

  void Read(Piece piece, Chunk<SampleOf<L>>& chunk) const {
    Interleaving<L>::Split(Start(piece), chunk.Rows(), piece.count);
  }
  void Write(Piece piece, const Chunk<SampleOf<L>>& chunk) const {
    Interleaving<L>::Merge(chunk.Rows(), Start(piece), piece.count);
  }
  Sample* Start(Piece piece) const { return views[0].Row(piece.y) + piece.x * L::kStride; }
};

template <typename Sample, std::size_t kPlanes>
struct PlanarSide {
  using Value = std::remove_const_t<Sample>;

  PlaneViews<Sample, kPlanes> views;

  void Read(Piece piece, Chunk<Value>& chunk) const {
    for (std::size_t c = 0; c < kPlanes; ++c) {
      std::copy_n(views[c].Row(piece.y) + piece.x, piece.count, chunk.planes[c]);
    }
  }
  void Write(Piece piece, const Chunk<Value>& chunk) const {
    for (std::size_t c = 0; c < kPlanes; ++c) {
      std::copy_n(chunk.planes[c], piece.count, views[c].Row(piece.y) + piece.x);
    }
  }
};

template <typename Sample>
struct Packed422Side {
  PlaneViews<Sample, 1> views;

  void Read(Piece piece, Chunk<uint8_t>& chunk) const {
    SplitPairs(Start(piece), chunk.Rows(), piece.Pairs());
    if (!piece.IsOdd()) return;
    const uint8_t* last = Start(piece) + 4 * piece.Pairs();
    chunk.planes[0][piece.count - 1] = last[0];
    chunk.planes[1][piece.Pairs()] = last[1];
    chunk.planes[2][piece.Pairs()] = piece.x + piece.count > 1 ? last[-1] : kNeutralChroma;
  }
  void Write(Piece piece, const Chunk<uint8_t>& chunk) const {
    MergePairs(chunk.Rows(), Start(piece), piece.Pairs());
    if (!piece.IsOdd()) return;
    uint8_t* last = Start(piece) + 4 * piece.Pairs();
    last[0] = chunk.planes[0][piece.count - 1];
    last[1] = chunk.planes[1][piece.Pairs()];
  }
  Sample* Start(Piece piece) const { return views[0].Row(piece.y) + 2 * piece.x; }
};

template <typename Sample>
struct Planar422Side {
  PlaneViews<Sample, 3> views;

  // An image of one column has no chroma entries, so its chroma planes may have any pitch.
  Planar422Side(const PlaneViews<Sample, 3>& planes, int width) : views(planes) {
    if (width == 1) views[1].pitch = views[2].pitch = 1;
  }

  void Read(Piece piece, Chunk<uint8_t>& chunk) const {
    std::copy_n(views[0].Row(piece.y) + piece.x, piece.count, chunk.planes[0]);
    for (std::size_t c : {1, 2}) {
      const uint8_t* line = views[c].Row(piece.y);
      std::copy_n(line + piece.x / 2, piece.Pairs(), chunk.planes[c]);
      if (!piece.IsOdd()) continue;
      const std::size_t entries = piece.x / 2 + piece.Pairs();
      chunk.planes[c][piece.Pairs()] = entries > 0 ? line[entries - 1] : kNeutralChroma;
    }
  }
  void Write(Piece piece, const Chunk<uint8_t>& chunk) const {
    std::copy_n(chunk.planes[0], piece.count, views[0].Row(piece.y) + piece.x);
    for (std::size_t c : {1, 2}) {
      std::copy_n(chunk.planes[c], piece.Pairs(), views[c].Row(piece.y) + piece.x / 2);
    }
  }
};

template <typename L, typename Sample>
PackedSide<L, Sample> Packed(ImageView<Sample> view) {
  return {{view}};
}

template <typename Sample>
Packed422Side<Sample> Packed422(ImageView<Sample> view) {
  return {{view}};
}

// Checks both sides and passes the source's region through `kernel(chunk, pixels)`, which works in
// place. The two sides may be the same image.
template <typename Sample, typename Source, typename Destination, typename Kernel>
PrimitiveStatus PassThroughChunks(const Source& source, const Destination& destination,
                                  const Kernel& kernel) {
  const auto check = [](const auto&... views) { return CheckViews(views...); };
  if (const auto status = std::apply(check, std::tuple_cat(source.views, destination.views))) {
    return status;
  }
  const auto width = static_cast<std::size_t>(source.views[0].width);
  Chunk<Sample> chunk;
  for (int y = 0; y < source.views[0].height; ++y) {
    for (std::size_t x = 0; x < width; x += kChunkPixels) {
      const Piece piece{y, x, std::min(kChunkPixels, width - x)};
      source.Read(piece, chunk);
      kernel(chunk, piece.count);
      destination.Write(piece, chunk);
    }
  }
  return kPrimitiveOk;
}

}  // namespace qx::primitives
