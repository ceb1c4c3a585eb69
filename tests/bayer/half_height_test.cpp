#include "bayer/test_mosaic.h"

namespace qx::test {
namespace {

using Engine = BayerMosaicConversion;
using Operation = void (Engine::*)(const TIMAGE&, const TIMAGE&) const;
using Rule = std::int64_t (*)(const TestMosaic&, int x, int row, int colour, double gain);

std::int64_t Scale(const TestMosaic& mosaic, Fraction mean, double gain) {
  return std::min<std::int64_t>(mean.sum * InThirtySeconds(gain) / (32 * mean.count),
                                mosaic.maximum);
}

std::int64_t LinearPacked(const TestMosaic& mosaic, int x, int row, int colour, double gain) {
  const int top = 2 * row;
  Fraction mean;
  const auto take = [&](int column, int y) {
    if (mosaic.Contains(column, y) && mosaic.ColourAt(column, y) == colour) {
      mean = {mean.sum + mosaic.Get(column, y), mean.count + 1};
    }
  };
  for (int y : {top, top + 1}) take(x, y);
  if (mean.count == 0) {
    const bool atEnd = x == 0 || x == mosaic.width - 1;
    for (int y = atEnd ? top - 1 : top; y <= top + 1; ++y) {
      for (int column : {x - 1, x + 1}) take(column, y);
    }
  } else if (x == 0 && mosaic.parity == bmpGB && colour == kRed) {
    take(0, top - 1);
  }
  return Scale(mosaic, mean, gain);
}

std::int64_t PackedInterpolation(const TestMosaic& mosaic, int x, int row, int colour,
                                 double gain) {
  const auto cell = [&](int index) {
    const int left = 2 * std::min(index, mosaic.width / 2 - 1);
    Fraction mean;
    ForEachPixel(2, 2, [&](int i, int j) {
      if (mosaic.ColourAt(i, j) != colour) return;
      mean = {mean.sum + mosaic.Get(left + i, 2 * row + j), mean.count + 1};
    });
    return Scale(mosaic, mean, gain);
  };
  return (cell(x / 2) + cell((x + 1) / 2)) / 2;
}

void ExpectPacked(Rule rule, Operation to8, Operation to16) {
  for (const auto& [bits, samplesPerPixel] : kPackedLayouts) {
    ForEachMosaic(bits, [&](const TestMosaic& mosaic) {
      for (const Gains& gains : kGainSets) {
        Canvas expected(mosaic.width, mosaic.height, bits, samplesPerPixel);
        ForEachPixel(mosaic.width, mosaic.height / 2, [&](int x, int y) {
          expected.SetPixel(x, y,
                            EachColour([&](int c) { return rule(mosaic, x, y, c, gains[c]); }));
        });
        const auto engine = EngineFor(mosaic, gains, 20);
        ExpectConversion(
            expected, [&](const Canvas& out) { (engine.*(bits == 8 ? to8 : to16))(mosaic, out); });
      }
    });
  }
}

void ExpectPlanar(Rule rule, Operation operation) {
  ForEachMosaic(8, [&](const TestMosaic& mosaic) {
    const int rows = mosaic.height / 2;
    for (const Gains& gains : kGainSets) {
      Canvas expected(mosaic.width, 4 * rows, 8);  // the planes one below the other, and a spare
      ForEachPixel(mosaic.width, 3 * rows, [&](int x, int y) {
        expected.Set(x, y, 0, rule(mosaic, x, y % rows, y / rows, gains[y / rows]));
      });
      ExpectConversion(expected, [&](TIMAGE out) {
        out.height = 2 * rows;
        (EngineFor(mosaic, gains).*operation)(mosaic, out);
      });
    }
  });
}

TEST(LinearPacked, MatchesThePerPixelRule) {
  ExpectPacked(LinearPacked, &Engine::ConvertLinearPackedToRGBPacked,
               &Engine::ConvertLinearPackedToRGBDeepPacked);
  ExpectPlanar(LinearPacked, &Engine::ConvertLinearPackedToRGBPlanar);
}

TEST(PackedInterpolation, MatchesThePerPixelRule) {
  ExpectPacked(PackedInterpolation, &Engine::ConvertPackedInterpolationToRGBPacked,
               &Engine::ConvertPackedInterpolationToRGBDeepPacked);
  ExpectPlanar(PackedInterpolation, &Engine::ConvertPackedInterpolationToRGBPlanar);
}

}  // namespace
}  // namespace qx::test
