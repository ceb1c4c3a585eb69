#include "primitives/copy.h"

#include "platform/primitives/test_image.h"

namespace qx::test {
namespace {

// `call` makes destination channel `offset + k` the source channel `order[k]`.
template <typename Sample>
void ExpectMoves(const char* name, int from, int to, const std::vector<int>& order, int offset,
                 const auto& call) {
  SCOPED_TRACE(name);
  const int count = static_cast<int>(order.size());
  ForEachWidth([&](int width) {
    TestImage<Sample> source(width, kHeight, from, from - 1 - std::ranges::max(order));
    TestImage<Sample> result(width, kHeight, to, to - offset - count), expected = result;
    source.ForEachPixel([&](int x, int y) {
      for (int k = 0; k < count; ++k) expected(x, y, offset + k) = source(x, y, order[k]);
    });
    ASSERT_EQ(call(source.View(std::ranges::min(order)), result.View(offset)), kPrimitiveOk);
    EXPECT_TRUE(result.Matches(expected));
  });
}

template <typename Sample>
void ExpectCopies(const TransferPrimitive<Sample>& copy, int from, int to,
                  const std::vector<int>& order, int offset = 0) {
  ExpectMoves<Sample>(copy.name, from, to, order, offset, copy);
}

TEST(Copy, MovesWholePixelsAndKeepsTheFourthByte) {
  ExpectCopies(ippiCopy_8u_C1R, 1, 1, {0});
  ExpectCopies(ippiCopy_16u_C1R, 1, 1, {0});
  ExpectCopies(ippiCopy_8u_AC4R, 4, 4, {0, 1, 2});
  ExpectCopies(ippiCopy_8u_C3AC4R, 3, 4, {0, 1, 2});
  ExpectCopies(ippiCopy_8u_AC4C3R, 4, 3, {0, 1, 2});
}

TEST(Copy, MovesOneChannelFromInsideAPixel) {
  ExpectCopies(ippiCopy_8u_C2C1R, 2, 1, {1});
  ExpectCopies(ippiCopy_8u_C3C1R, 3, 1, {2});
  ExpectCopies(ippiCopy_8u_C4C1R, 4, 1, {1});
  ExpectCopies(ippiCopy_16u_C2C1R, 2, 1, {0});
  ExpectCopies(ippiCopy_16u_C3C1R, 3, 1, {1});
  ExpectCopies(ippiCopy_16u_C4C1R, 4, 1, {3});
  ExpectCopies(ippiCopy_8u_C1C3R, 1, 3, {0}, 1);
  ExpectCopies(ippiCopy_8u_C1C4R, 1, 4, {0}, 3);
  ExpectCopies(ippiCopy_16u_C1C3R, 1, 3, {0}, 2);
  ExpectCopies(ippiCopy_16u_C1C4R, 1, 4, {0}, 0);
}

template <std::size_t kChannels>
void ExpectSwapsInPlace(const SwapInPlacePrimitive<kChannels>& swap, SwapOrder<kChannels> order) {
  SCOPED_TRACE(swap.name);
  ForEachWidth([&](int width) {
    TestImage<uint8_t> image(width, kHeight, kChannels), expected = image;
    image.ForEachPixel([&](int x, int y) {
      for (std::size_t k = 0; k < kChannels; ++k) expected(x, y, k) = image(x, y, order[k]);
    });
    ASSERT_EQ(swap(image.View(), order), kPrimitiveOk);
    EXPECT_TRUE(image.Matches(expected));
  });
}

TEST(Copy, SwapTakesEachSampleFromItsEntryOfTheOrder) {
  ExpectSwapsInPlace(ippiSwapChannels_8u_C3IR, {1, 2, 0});
  ExpectSwapsInPlace(ippiSwapChannels_8u_C3IR, {2, 1, 0});
  ExpectSwapsInPlace(ippiSwapChannels_8u_C4IR, {3, 0, 1, 1});
  ExpectMoves<uint8_t>("AC4R", 4, 4, {2, 0, 1}, 0, [](auto source, auto destination) {
    return ippiSwapChannels_8u_AC4R(source, destination, {2, 0, 1});
  });
  ExpectMoves<uint16_t>("C3R", 3, 3, {1, 2, 0}, 0, [](auto source, auto destination) {
    return ippiSwapChannels_16u_C3R(source, destination, {1, 2, 0});
  });
}

template <typename Sample, std::size_t kPlanes>
void ExpectInterleaves(const SplitPrimitive<Sample, kPlanes>& split,
                       const MergePrimitive<Sample, kPlanes>& merge) {
  SCOPED_TRACE(split.name);
  ForEachWidth([&](int width) {
    TestImage<Sample> packed(width, kHeight, kPlanes), merged = packed;
    TestImage<Sample> planes(width, kHeight * kPlanes), expected = planes;
    packed.ForEachPixel([&](int x, int y) {
      for (std::size_t k = 0; k < kPlanes; ++k) {
        expected(x, y + k * kHeight) = std::exchange(merged(x, y, k), 0);
      }
    });
    PlaneViews<Sample, kPlanes> to;
    PlaneViews<const Sample, kPlanes> from;
    for (std::size_t k = 0; k < kPlanes; ++k) {
      from[k] = to[k] = planes.View().Lines(k * kHeight, kHeight);
    }
    ASSERT_EQ(split(packed.View(), to), kPrimitiveOk);
    EXPECT_TRUE(planes.Matches(expected));
    ASSERT_EQ(merge(from, merged.View()), kPrimitiveOk);
    EXPECT_TRUE(merged.Matches(packed));
  });
}

TEST(Copy, SplitsIntoPlanesAndMergesThem) {
  ExpectInterleaves(ippiCopy_8u_C3P3R, ippiCopy_8u_P3C3R);
  ExpectInterleaves(ippiCopy_8u_C4P4R, ippiCopy_8u_P4C4R);
  ExpectInterleaves(ippiCopy_16u_C3P3R, ippiCopy_16u_P3C3R);
  ExpectMoves<uint8_t>("equal planes", 1, 3, {0, 0, 0}, 0, [](auto grey, auto destination) {
    return ippiCopy_8u_P3C3R({grey, grey, grey}, destination);
  });
}

TEST(Copy, Rearranges422AtEvenAndOddWidths) {
  ForEachWidth([](int width) {
    const int pairs = width / 2;
    TestImage<uint8_t> packed(width, kHeight, 2), luma(width, kHeight), expectedLuma = luma;
    std::array<TestImage<uint8_t>, 2> chroma{{{pairs, kHeight}, {pairs, kHeight}}},
        expectedChroma = chroma;
    TestImage<uint8_t> merged(width, kHeight, 2), expectedMerged = merged;
    packed.ForEachPixel([&](int x, int y) {
      expectedMerged(x, y) = expectedLuma(x, y) = packed(x, y);
      if (x / 2 < pairs) {
        expectedMerged(x, y, 1) = expectedChroma[x % 2](x / 2, y) = packed(x, y, 1);
      } else {
        expectedMerged(x, y, 1) = x > 0 ? packed(x - 2, y, 1) : 128;
      }
    });
    ASSERT_EQ(
        ippiYCbCr422_8u_C2P3R(packed.View(), {luma.View(), chroma[0].View(), chroma[1].View()}),
        kPrimitiveOk);
    EXPECT_TRUE(luma.Matches(expectedLuma));
    EXPECT_TRUE(chroma[0].Matches(expectedChroma[0]));
    EXPECT_TRUE(chroma[1].Matches(expectedChroma[1]));
    ASSERT_EQ(
        ippiYCbCr422_8u_P3C2R({luma.View(), chroma[0].View(), chroma[1].View()}, merged.View()),
        kPrimitiveOk);
    EXPECT_TRUE(merged.Matches(expectedMerged));
  });
}

TEST(Copy, WidensAndNarrowsWithSaturation) {
  ForEachWidth([](int width) {
    TestImage<uint8_t> bytes(width, kHeight), expectedBytes = bytes;
    TestImage<uint16_t> words(width, kHeight), expectedWords = words;
    words.ForEachPixel([&](int x, int y) {
      if (x % 3 != 0) words(x, y) %= 300;
      expectedWords(x, y) = expectedBytes(x, y) = std::min<int>(words(x, y), 255);
    });
    ASSERT_EQ(ippiConvert_16u8u_C1R(words.View(), bytes.View()), kPrimitiveOk);
    EXPECT_TRUE(bytes.Matches(expectedBytes));
    ASSERT_EQ(ippiConvert_8u16u_C1R(bytes.View(), words.View()), kPrimitiveOk);
    EXPECT_TRUE(words.Matches(expectedWords));
  });
}

TEST(Copy, ShiftsBeforeItNarrows) {
  ForEachWidth([](int width) {
    TestImage<uint8_t> bytes(width, kHeight), expected = bytes;
    TestImage<uint16_t> words(width, kHeight);
    words.ForEachPixel([&](int x, int y) { expected(x, y) = std::min(words(x, y) / 128, 255); });
    ASSERT_EQ(ippiConvert_16u8u_C1RSfs(words.View(), bytes.View(), 7), kPrimitiveOk);
    EXPECT_TRUE(bytes.Matches(expected));
    EXPECT_EQ(ippiConvert_16u8u_C1RSfs(words.View(), bytes.View(), 16), kPrimitiveBadArgument);
  });
}

template <typename Sample>
void ExpectFillsLastChannel(const FillPrimitive<Sample>& fill, int channels, Sample value) {
  TestImage<Sample> image(67, kHeight, channels), expected = image;
  image.ForEachPixel([&](int x, int y) { expected(x, y, channels - 1) = value; });
  ASSERT_EQ(fill(image.View(channels - 1), value), kPrimitiveOk);
  EXPECT_TRUE(image.Matches(expected)) << fill.name;
}

TEST(Copy, FillsOneChannel) {
  ExpectFillsLastChannel<uint8_t>(ippiSet_8u_C1R, 1, 0x80);
  ExpectFillsLastChannel<uint8_t>(ippiSet_8u_C3CR, 3, 0x80);
  ExpectFillsLastChannel<uint16_t>(ippiSet_16u_C3CR, 3, 0x200);
}

}  // namespace
}  // namespace qx::test
