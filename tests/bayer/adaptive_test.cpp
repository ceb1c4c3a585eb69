/*
 * Compares the adaptive conversion with a slow model of its rule, pixel by pixel, and with worked
 * values at a sharp edge. Green comes first, taken along the direction in which the samples bend
 * less; the other colours are green plus the mean difference of their neighbours from green.
 * ExpectAdaptive() fills a canvas from this model and checks the engine's output against it.
 */
#include "bayer/test_mosaic.h"

namespace qx::test {
namespace {

// True in the two outermost rows and columns of each side, where a sample two steps away is
// missing. A mosaic up to four wide or high is all ring.
bool InRing(const TestMosaic& mosaic, int x, int y) {
  return !mosaic.Contains(x - 2, y - 2) || !mosaic.Contains(x + 2, y + 2);
}

std::int64_t RingColour(const TestMosaic& mosaic, int x, int y, int colour) {
  Fraction mean;
  mosaic.ForEachNeighbour(x, y, colour, [&](int nx, int ny) {
    // Neighbours outside the mosaic count neither in the sum nor in the divisor.
    if (mosaic.Contains(nx, ny)) mean = {mean.sum + mosaic.Get(nx, ny), mean.count + 1};
  });
  return mean.Floor();
}

std::int64_t Green(const TestMosaic& mosaic, int x, int y) {
  const auto at = [&](int dx, int dy) { return mosaic.Get(x + dx, y + dy); };
  if (mosaic.ColourAt(x, y) == kGreen) return at(0, 0);
  if (InRing(mosaic, x, y)) return RingColour(mosaic, x, y, kGreen);
  // A colour repeats every two pixels, so this compares the sample with the mean of its own kind.
  // For 40 between 40 and 200 it is |120 - 40| = 80; with 40 above and below, dV is 0 and green is
  // taken vertically.
  const int dH = std::abs((at(-2, 0) + at(2, 0)) / 2 - at(0, 0));
  const int dV = std::abs((at(0, -2) + at(0, 2)) / 2 - at(0, 0));
  if (dH < dV) return (at(-1, 0) + at(1, 0)) / 2;
  if (dH > dV) return (at(0, -1) + at(0, 1)) / 2;
  return (at(-1, 0) + at(1, 0) + at(0, -1) + at(0, 1)) / 4;
}

std::int64_t AdaptiveColour(const TestMosaic& mosaic, int x, int y, int colour) {
  if (mosaic.ColourAt(x, y) == colour) return mosaic.Get(x, y);
  if (colour == kGreen) return Green(mosaic, x, y);
  if (InRing(mosaic, x, y)) return RingColour(mosaic, x, y, colour);
  Fraction difference;
  mosaic.ForEachNeighbour(x, y, colour, [&](int nx, int ny) {
    // A neighbour may lie in the ring even if this pixel does not; Green() then falls back to the
    // plain mean.
    difference.sum += mosaic.Get(nx, ny) - Green(mosaic, nx, ny);
    ++difference.count;
  });
  // The sum can leave the range of samples at either end: green 250 plus a difference of 20 must
  // give 255 at 8 bits.
  return std::clamp<std::int64_t>(Green(mosaic, x, y) + difference.sum / difference.count, 0,
                                  mosaic.maximum);
}

void ExpectAdaptive(const TestMosaic& mosaic, int samplesPerPixel) {
  Canvas expected(mosaic.width, mosaic.height, mosaic.bitsPerPixel, samplesPerPixel);
  ForEachPixel(mosaic.width, mosaic.height, [&](int x, int y) {
    expected.SetPixel(x, y, EachColour([&](int c) { return AdaptiveColour(mosaic, x, y, c); }));
  });
  const auto engine = EngineFor(mosaic, kGainSets[1], 9);  // which it must ignore
  ExpectConversion(expected,
                   [&](const Canvas& out) { engine.ConvertAdaptiveEdgeSensing(mosaic, out); });
}

TEST(AdaptiveEdgeSensing, MatchesThePerPixelRule) {
  for (const auto& [bits, samplesPerPixel] : kPackedLayouts) {
    ForEachMosaic(bits, [&](const TestMosaic& mosaic) { ExpectAdaptive(mosaic, samplesPerPixel); });
  }
}

TEST(AdaptiveEdgeSensing, BlocksAndStripsJoinUp) {
  ExpectAdaptive(TestMosaic::Random(300, 123, 8, bmpGR), 4);
  ExpectAdaptive(TestMosaic::Random(4101, 9, 8, bmpRG), 3);
  ExpectAdaptive(TestMosaic::Random(8300, 6, 10, bmpGB), 3);
}

TEST(AdaptiveEdgeSensing, KeepsAnEdgeGreyThatLinearInterpolationColours) {
  TestMosaic edge(16, 16, 8, bmpRG);
  edge.Fill([](int x, int) { return x < 8 ? 40 : 200; });
  const Canvas out(16, 16, 8, 3);

  EngineFor(edge).ConvertLinearToRGB888Packed(edge, out);
  EXPECT_EQ(out.PixelAt(7, 8), (std::vector{40, 80, 120}));
  // This sample is 200. Its direct neighbours give (40 + 3 * 200) / 4 = 160 and its diagonal ones
  // (2 * 40 + 2 * 200) / 4 = 120, hence the false colour.
  EXPECT_EQ(out.PixelAt(8, 8), (std::vector{120, 160, 200}));

  EngineFor(edge).ConvertAdaptiveEdgeSensing(edge, out);
  // Green follows the edge here, so every difference is 40 - 40 or 200 - 200 and adds nothing.
  EXPECT_EQ(out.PixelAt(7, 8), (std::vector{40, 40, 40}));
  EXPECT_EQ(out.PixelAt(8, 8), (std::vector{200, 200, 200}));
  EXPECT_EQ(out.PixelAt(7, 0), (std::vector{40, 40, 120}));
  // Row 0 is in the ring and keeps the plain means: (40 + 200 + 200) / 3 = 146 and, from the two
  // diagonals below, (40 + 200) / 2 = 120.
  EXPECT_EQ(out.PixelAt(8, 0), (std::vector{120, 146, 200}));
}

}  // namespace
}  // namespace qx::test
