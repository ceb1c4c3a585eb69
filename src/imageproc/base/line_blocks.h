// The one parallel loop of the pixel code: cuts an image into blocks of whole lines and runs them
// on the driver's own threads.
#pragma once

#include <cstddef>
#include <ranges>

#include "qx/function_ref.h"
#include "qx/image_view.h"

namespace qx {

// A run of lines; iterating over it gives their numbers.
struct LineRange {
  int first = 0;
  int count = 0;

  auto begin() const { return std::views::iota(first, first + count).begin(); }
  auto end() const { return std::views::iota(first, first + count).end(); }

  template <typename Sample>
  ImageView<Sample> Of(ImageView<Sample> image) const {
    return image.Lines(first, count);
  }
};

struct BlockSplit {
  int blockCount = 0;
  int linesPerBlock = 0;  // may be 0 for a wide image of few lines
  int linesInLastBlock = 0;

  LineRange Block(int index) const {
    return {index * linesPerBlock, index == blockCount - 1 ? linesInLastBlock : linesPerBlock};
  }
  bool operator==(const BlockSplit&) const = default;
};

// Read once per process.
int GetProcessorCount();

BlockSplit CalculateParallelBlocks(int processorCount, int width, int height);

// The fewest threads that finish `blocks` in as many rounds as `threads` would; more would only
// wait for the others.
int TeamSize(int blocks, int threads);

// Calls `body` for 0 .. count - 1 and returns when all are done. Each thread of the team has a run
// of indices, the same in every loop of that count, and takes over the others' once its own is
// done. The first exception of a call is rethrown on the calling thread. The team has
// TeamSize(count, free processors) threads; a call from inside a body runs on that body's thread
// alone.
void ParallelFor(int count, FunctionRef<void(int)> body);

// Calls `body` in parallel for every block that has lines.
void ForEachLineBlock(int width, int height, FunctionRef<void(LineRange)> body);

// The same in strips of lines that fit the first cache, for a body that makes several passes.
void ForEachLineStrip(int width, int height, std::ptrdiff_t bytesPerLine,
                      FunctionRef<void(LineRange)> body);

// Calls `body` with the number of every line, in parallel by blocks.
template <typename Body>
void ForEachLine(int width, int height, const Body& body) {
  ForEachLineBlock(width, height, [&](LineRange lines) {
    for (int y : lines) body(y);
  });
}

}  // namespace qx
