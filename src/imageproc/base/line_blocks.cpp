#include "imageproc/base/line_blocks.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>

#include "imageproc/base/processor_load.h"
#include "imageproc/base/thread_pool.h"

namespace qx {
namespace {

constexpr std::int64_t kPixelsPerBlock = 32768;  // fewer do not pay for a parallel region
constexpr std::int64_t kMaxBlocks = 32;
constexpr std::int64_t kBytesPerStrip = 16384;

constexpr std::int64_t DivideRoundingUp(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }

}  // namespace

int GetProcessorCount() { return ProcessorCount(); }

BlockSplit CalculateParallelBlocks(int processorCount, int width, int height) {
  const std::int64_t pixels = std::int64_t{width} * height;
  if (processorCount == 1 || pixels < kPixelsPerBlock) return {1, height, height};

  // A multiple of the processor count gives every thread the same number of blocks.
  const std::int64_t perProcessor =
      DivideRoundingUp(DivideRoundingUp(pixels, kPixelsPerBlock), processorCount);
  const int blocks = static_cast<int>(std::min(perProcessor * processorCount, kMaxBlocks));

  int lines = static_cast<int>(DivideRoundingUp(height, blocks));
  while (std::int64_t{blocks - 1} * lines > height) --lines;
  const int rest = height - (blocks - 1) * lines;
  return rest > 0 ? BlockSplit{blocks, lines, rest} : BlockSplit{blocks - 1, lines, lines};
}

int TeamSize(int blocks, int threads) {
  const int rounds = static_cast<int>(DivideRoundingUp(blocks, std::clamp(threads, 1, blocks)));
  return static_cast<int>(DivideRoundingUp(blocks, rounds));
}

void ParallelFor(int count, FunctionRef<void(int)> body) {
  if (count < 1) return;
  if (count == 1) return body(0);

  // Threads that spin while they wait take the processors from one that is late, so the team is
  // never larger than the processors that other work leaves.
  const int team = InsidePoolTeam() ? 1 : TeamSize(count, FreeProcessors(PoolThreadCount()));
  if (team == 1) {
    CountRunnableBeside(1);
    for (int index = 0; index < count; ++index) body(index);
    return;
  }
  // The pool's threads that spin for work now will run the team's members, or spin beside it.
  const int ours = std::max(team, 1 + IdlePoolThreads());
  std::atomic_flag failed;
  std::exception_ptr failure;
  RunTeam(team, [&](int member) {
    // Member 0 is the calling thread's, and the first: now the whole team runs or is about to.
    if (member == 0) CountRunnableBeside(ours);
    // A static schedule: each member takes one run of indices, the first ones a longer one.
    const int share = count / team;
    const int longer = count % team;
    const int first = member * share + std::min(member, longer);
    for (int index = first; index < first + share + (member < longer); ++index) {
      try {
        body(index);
      } catch (...) {
        if (!failed.test_and_set()) failure = std::current_exception();
      }
    }
  });
  if (failure) std::rethrow_exception(failure);
}

void ForEachLineBlock(int width, int height, FunctionRef<void(LineRange)> body) {
  const BlockSplit split = CalculateParallelBlocks(GetProcessorCount(), width, height);
  ParallelFor(split.blockCount, [&](int index) {
    if (const LineRange lines = split.Block(index); lines.count > 0) body(lines);
  });
}

void ForEachLineStrip(int width, int height, std::ptrdiff_t bytesPerLine,
                      FunctionRef<void(LineRange)> body) {
  const int lines =
      static_cast<int>(DivideRoundingUp(kBytesPerStrip, std::max<std::int64_t>(bytesPerLine, 1)));
  ForEachLineBlock(width, height, [&](LineRange block) {
    for (int done = 0; done < block.count; done += lines) {
      body({block.first + done, std::min(lines, block.count - done)});
    }
  });
}

}  // namespace qx
