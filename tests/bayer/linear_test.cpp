#include "bayer/test_mosaic.h"

namespace qx::test {
namespace {

void ConvertLinear(const BayerMosaicConversion& engine, const TIMAGE& in, const TIMAGE& out) {
  if (in.bitsPerPixel > 8) return engine.ConvertLinearToRGBDeepPacked(in, out);
  if (out.bytesPerPixel == 4) return engine.ConvertLinearToRGBx888Packed(in, out);
  engine.ConvertLinearToRGB888Packed(in, out);
}

void ExpectLinear(const TestMosaic& mosaic, int samplesPerPixel, const Gains& gains,
                  double offset) {
  Canvas expected(mosaic.width, mosaic.height, mosaic.bitsPerPixel, samplesPerPixel);
  ForEachPixel(mosaic.width, mosaic.height, [&](int x, int y) {
    expected.SetPixel(x, y, EachColour([&](int colour) {
                        const auto value = mosaic.Bilinear(x, y, colour).Floor();
                        if (gains == Gains{1, 1, 1}) return value;  // the offset does not act
                        const auto index = std::min<std::int64_t>(value, mosaic.maximum);
                        const auto entry =
                            static_cast<std::int64_t>(index * gains[colour] + offset);
                        return std::clamp<std::int64_t>(entry, 0, mosaic.maximum);
                      }));
  });
  const auto engine = EngineFor(mosaic, gains, offset);
  ExpectConversion(expected, [&](const Canvas& out) { ConvertLinear(engine, mosaic, out); });
}

TEST(LinearInterpolation, MatchesThePerPixelRule) {
  for (const auto& [bits, samplesPerPixel] : kPackedLayouts) {
    ForEachMosaic(bits, [&](const TestMosaic& mosaic) {
      for (const Gains& gains : kGainSets) ExpectLinear(mosaic, samplesPerPixel, gains, -7.5);
    });
  }
}

TEST(LinearInterpolation, BlocksOfLinesJoinUp) {
  ExpectLinear(TestMosaic::Random(400, 131, 8, bmpGB), 3, kGainSets[1], 0);
}

// In double precision 20 x 1.15 falls just short of 23, and 60 x 1.15 does not of 69.
TEST(LinearInterpolation, EveryInstructionSetHitsEveryTableEntry) {
  for (int bits : {8, 12}) {
    TestMosaic ramp(2 << bits, 2, bits, bmpRG);
    ramp.Fill([](int x, int) { return x / 2; });
    for (double offset : {0.0, 12.3}) ExpectLinear(ramp, 3, {1.15, 0.35, 1.005}, offset);
  }
}

TEST(LinearInterpolation, StrayBitsTakeTheLastTableEntryAndPassWithoutGains) {
  auto mosaic = TestMosaic::Random(70, 4, 12, bmpBG);
  mosaic.Fill([&](int x, int y) { return mosaic.Get(x, y) | (x % 3 == 0 ? 0xF000 : 0); });
  ExpectLinear(mosaic, 3, {0.5, 0.25, 0.75}, 0);
  ExpectLinear(mosaic, 3, {1, 1, 1}, 0);
}

TEST(LinearInterpolation, ConvertsOnlyTheAreaBothImagesCover) {
  TestMosaic mosaic(2, 3, 8, bmpGR);
  mosaic.Fill([](int x, int y) { return std::array{100, 60, 20, 111, 255, 255}[2 * y + x]; });
  Canvas out(3, 2, 8, 3);
  EngineFor(mosaic).ConvertLinearToRGB888Packed(mosaic, out);

  Canvas expected(3, 2, 8, 3);
  ForEachPixel(2, 2, [&](int x, int y) { expected.SetPixel(x, y, {60, 105, 20}); });
  EXPECT_TRUE(out.Equals(expected));
}

}  // namespace
}  // namespace qx::test
