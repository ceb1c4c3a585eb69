/*
 * Checks how an image's lines are split into blocks, how many threads share them, and that the
 * loops built on this visit every line and pass on exceptions.
 */
#include "imageproc/base/line_blocks.h"

#include <gmock/gmock.h>

#include <stdexcept>
#include <vector>

namespace qx {
namespace {

TEST(LineBlocks, SplitFollowsSizeAndProcessorCount) {
  const struct {
    int processors, width, height;
    // Number of blocks, lines per block, lines in the last: 127 lines give 64 + 63. With 2 lines
    // in 8 blocks the first seven are empty.
    BlockSplit expected;
  } cases[] = {
      {1, 4000, 3000, {1, 3000, 3000}}, {8, 32767, 1, {1, 1, 1}},
      {4, 640, 480, {12, 40, 40}},      {64, 4096, 4096, {32, 128, 128}},
      {2, 512, 127, {2, 64, 63}},       {4, 4096, 9, {3, 3, 3}},
      {4, 100000, 2, {8, 0, 2}},        {8, 65535, 65535, {32, 2048, 2047}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CalculateParallelBlocks(c.processors, c.width, c.height), c.expected)
        << c.width << " x " << c.height << " on " << c.processors;
  }
}

TEST(LineBlocks, TeamIsNoLargerThanItsRoundsNeed) {
  const struct {
    // 32 blocks on 15 threads take three rounds, and 11 threads manage that too.
    int blocks, threads, expected;
  } cases[] = {
      {32, 15, 11}, {32, 8, 8}, {32, 64, 32}, {3, 15, 3}, {8, 1, 1}, {33, 16, 11}, {12, 0, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TeamSize(c.blocks, c.threads), c.expected) << c.blocks << " on " << c.threads;
  }
}

TEST(LineBlocks, EveryLineIsVisitedOnceAndNoBlockIsEmpty) {
  for (const auto& [width, height] : {std::pair{100000, 2}, {640, 481}, {3, 3}, {0, 0}}) {
    std::vector<int> visits(height);
    ForEachLineBlock(width, height, [&](LineRange lines) {
      EXPECT_GT(lines.count, 0);
      // Needs no lock, as blocks running at once cover different elements.
      for (int y : lines) ++visits[y];
    });
    EXPECT_THAT(visits, testing::Each(1));
  }
}

TEST(LineBlocks, ExceptionOfABlockReachesTheCaller) {
  const auto failAtTheEnd = [](int y) {
    if (y == 1023) throw std::runtime_error("last line");
  };
  EXPECT_THROW(ForEachLine(1024, 1024, failAtTheEnd), std::runtime_error);
}

}  // namespace
}  // namespace qx
