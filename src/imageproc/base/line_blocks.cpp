#include "imageproc/base/line_blocks.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <vector>

#include "imageproc/base/processor_load.h"
#include "imageproc/base/thread_pool.h"

namespace qx {
namespace {

constexpr std::int64_t kPixelsPerBlock = 32768;  // fewer do not pay for a parallel region
constexpr std::int64_t kMaxBlocks = 32;
constexpr std::int64_t kBytesPerStrip = 16384;

constexpr std::int64_t DivideRoundingUp(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }

// The indices of one member of a loop's team that nobody has taken yet, [front, end), packed into
// one word so that its member and the others can take from either end at once. A line of its own,
// as every member writes to its own.
class alignas(64) IndexRun {
 public:
  void Reset(int front, int end) { span_.store(Pack(front, end), std::memory_order_relaxed); }

  std::optional<int> TakeFront() { return Take(true); }
  std::optional<int> TakeBack() { return Take(false); }

 private:
  static std::uint64_t Pack(int front, int end) {
    return std::uint64_t{static_cast<std::uint32_t>(front)} << 32 | static_cast<std::uint32_t>(end);
  }

  std::optional<int> Take(bool fromFront) {
    std::uint64_t seen = span_.load(std::memory_order_relaxed);
    for (;;) {
      const auto front = static_cast<int>(seen >> 32);
      const auto end = static_cast<int>(static_cast<std::uint32_t>(seen));
      if (front >= end) return std::nullopt;
      const std::uint64_t left = fromFront ? Pack(front + 1, end) : Pack(front, end - 1);
      if (span_.compare_exchange_weak(seen, left, std::memory_order_relaxed)) {
        return fromFront ? front : end - 1;
      }
    }
  }

  std::atomic<std::uint64_t> span_{0};
};

// Teams up to this size keep their runs on the caller's stack.
constexpr int kRunsOnStack = 32;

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
  // Each member has a run of indices, the first ones a longer one, which it takes from the front.
  // A member that has run out takes from the back of the others' runs, so that one that starts
  // late, or is held up, holds the loop up by one index at most, and the indices that a member
  // does are still mostly those of its run in every loop.
  std::array<IndexRun, kRunsOnStack> runsOnStack;
  std::vector<IndexRun> runsOnHeap(team > kRunsOnStack ? team : 0);
  const std::span<IndexRun> runs =
      team > kRunsOnStack ? std::span(runsOnHeap) : std::span(runsOnStack).first(team);
  const int share = count / team;
  const int longer = count % team;
  for (int member = 0; member < team; ++member) {
    const int first = member * share + std::min(member, longer);
    runs[member].Reset(first, first + share + (member < longer));
  }
  std::atomic_flag failed;
  std::exception_ptr failure;
  const auto run = [&](int index) {
    try {
      body(index);
    } catch (...) {
      if (!failed.test_and_set()) failure = std::current_exception();
    }
  };
  RunTeam(team, [&](int member) {
    // Member 0 is the calling thread's, and the first: now the whole team runs or is about to.
    if (member == 0) CountRunnableBeside(ours);
    while (const std::optional<int> index = runs[member].TakeFront()) run(*index);
    for (int other = 1; other < team; ++other) {
      IndexRun& victim = runs[(member + other) % team];
      while (const std::optional<int> index = victim.TakeBack()) run(*index);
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
