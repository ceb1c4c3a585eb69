/*
 * Checks the gain tables and the white balance measurements against values worked out by hand.
 */
#include "bayer/test_mosaic.h"

namespace qx::test {
namespace {

TEST(GainTables, FollowDepthGainsAndOffsets) {
  BayerMosaicConversionImpl state;
  EXPECT_EQ(state.tables.green.Entries().size(), 256u);
  EXPECT_EQ(state.tables.green[200], 200);

  state.gains = {2.0, 1e12, 0.5};
  state.BuildLUTs(8);
  // 127 * 2 still fits; 128 * 2 = 256 is cut to 255. The huge green gain must saturate too, and 7
  // * 0.5 = 3.5 is rounded down.
  EXPECT_EQ(state.tables.red[127], 254);
  EXPECT_EQ(state.tables.red[128], 255);
  EXPECT_EQ(state.tables.green[1], 255);
  EXPECT_EQ(state.tables.blue[7], 3);

  state.BuildLUTs(12);
  EXPECT_EQ(state.tables.red[128], 256);
  EXPECT_EQ(state.tables.red[3000], 4095);

  const auto* entries = state.tables.red.Entries().data();
  state.offsets.red = -10;
  state.BuildLUTs(12);
  // The offset is added after the gain: 4 * 2 - 10 is below 0 and gives 0, while 6 * 2 - 10 = 2.
  EXPECT_EQ(state.tables.red[4], 0);
  EXPECT_EQ(state.tables.red[6], 2);
  // Rebuilding for the same depth must reuse the storage.
  EXPECT_EQ(state.tables.red.Entries().data(), entries);
}

TEST(WhiteBalanceMeasurement, TakesTheMeansOfTheArea) {
  // Large enough for several blocks of lines and for sums beyond 32 bits.
  Canvas deep(400, 300, 16, 3);
  ForEachPixel(400, 300, [&](int x, int y) { deep.SetPixel(x, y, {x, 65535, y}); });
  // Columns 10 to 399 average 204.5 and rows 20 to 289 average 154.5, both rounded down.
  EXPECT_EQ(BayerMosaicConversion::SumChannels(deep, {10, 20, 390, 270}),
            (Rgb<int>{204, 65535, 154}));
  EXPECT_EQ(BayerMosaicConversion::SumChannels(deep, {10, 20, 0, 5}), Rgb<int>{});
  EXPECT_EQ(BayerMosaicConversion::SumChannels(Canvas(4, 4, 8, 3), {0, 0, 4, 4}), Rgb<int>{});
}

TEST(WhiteBalanceMeasurement, LiftsEachColourToTheBrightest) {
  // Bytes are blue, green, red and one that is ignored. Red 50 against the brightest, 100, needs
  // gain 2. A 0 counts as 1, hence 200.
  const std::pair<std::array<std::uint8_t, 4>, Rgb<double>> cases[] = {
      {{25, 100, 50, 255}, {2, 1, 4}}, {{0, 0, 0, 9}, {1, 1, 1}}, {{200, 0, 80}, {2.5, 200, 1}}};
  for (const auto& [pixel, gains] : cases) {
    const CImage image(3, 2, 32, 4, 4);
    for (int i = 0; i < 6; ++i) std::ranges::copy(pixel, image.data + 4 * i);
    EXPECT_EQ(BayerMosaicConversion::CalculateWhiteBalanceGains(image, {1, 0, 2, 2}), gains);
  }
}

}  // namespace
}  // namespace qx::test
