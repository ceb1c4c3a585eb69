#include <map>

#include "bayer/test_mosaic.h"

namespace qx::test {
namespace {

TEST(ColorBayerToMono, PlainKernelsWeighTheBilinearColoursAndIgnoreTheGains) {
  for (int bits : {8, 16}) {
    ForEachMosaic(bits, [&](const TestMosaic& mosaic) {
      Canvas expected(mosaic.width, mosaic.height, bits);
      ForEachPixel(mosaic.width, mosaic.height, [&](int x, int y) {
        const Colours rgb = EachColour([&](int c) { return mosaic.Bilinear(x, y, c).Floor(); });
        expected.Set(x, y, 0, (9 * rgb[kRed] + 18 * rgb[kGreen] + 3 * rgb[kBlue]) / 32);
      });
      auto engine = EngineFor(mosaic, kGainSets[1]);
      engine.State().processorFeatures = 0;
      ExpectConversion(expected, [&](const Canvas& out) {
        if (bits == 8) return engine.ConvertColorBayerToMono8(mosaic, out);
        engine.ConvertColorBayerToMono16(mosaic, out);
      });
    });
  }
}

std::int64_t WeightedGrey(const TestMosaic& mosaic, int x, int y, const Gains& gains) {
  constexpr double kShares[] = {0.299, 0.587, 0.114};
  std::int64_t total = 0;
  for (int colour : {kRed, kGreen, kBlue}) {
    const auto weight =
        static_cast<std::int64_t>(static_cast<float>(gains[colour]) * kShares[colour] * 1024);
    std::map<std::pair<int, int>, int> counts;  // how often mirroring names each sample
    int parts = 0;
    mosaic.ForEachNeighbour(x, y, colour, [&](int nx, int ny) {
      ++counts[mosaic.Mirrored(nx, ny)];
      ++parts;
    });
    if (mosaic.ColourAt(x, y) == colour) {
      counts[{x, y}] = std::max(parts, 1);
      parts += counts[{x, y}];
    }
    for (const auto& [at, count] : counts) {
      total += weight * count / parts * mosaic.Get(at.first, at.second);
    }
  }
  return std::min<std::int64_t>(total / 1024, 255);
}

TEST(ColorBayerToMono, EightBitsFoldTheGainsIntoTheWeights) {
  ForEachMosaic(8, [](const TestMosaic& mosaic) {
    for (const Gains& gains : kGainSets) {
      Canvas expected(mosaic.width, mosaic.height, 8);
      ForEachPixel(mosaic.width, mosaic.height,
                   [&](int x, int y) { expected.Set(x, y, 0, WeightedGrey(mosaic, x, y, gains)); });
      const auto engine = EngineFor(mosaic, gains);
      ExpectConversion(expected,
                       [&](const Canvas& out) { engine.ConvertColorBayerToMono8(mosaic, out); });
    }
  });

  const auto flat = TestMosaic::Flat(8, 4, 8, bmpRG, {200, 200, 200});
  const Canvas out(8, 4, 8);
  EngineFor(flat, {1.5, 1, 1}).ConvertColorBayerToMono8(flat, out);
  EXPECT_EQ(std::vector<int>(out.data + out.pitch, out.data + out.pitch + 8),
            (std::vector{229, 228, 229, 228, 229, 228, 229, 229}));
}

TEST(RawToPlanes, SortsTheEvenPartIntoQuartersAndClearsTheRest) {
  for (int bits : {8, 12}) {
    ForEachMosaic(bits, [&](const TestMosaic& mosaic) {
      const int width = mosaic.width / 2;
      const int height = mosaic.height / 2;
      Canvas expected(mosaic.width, mosaic.height, bits);
      ForEachPixel(mosaic.width, mosaic.height, [&](int x, int y) { expected.Set(x, y, 0, 0); });
      ForEachPixel(2 * width, 2 * height, [&](int x, int y) {
        const bool right = mosaic.ColourAt(0, y) == kBlue || mosaic.ColourAt(1, y) == kBlue;
        const bool below = mosaic.ColourAt(x, y) == kGreen;
        expected.Set(x / 2 + right * width, y / 2 + below * height, 0, mosaic.Get(x, y));
      });
      const auto engine = EngineFor(mosaic, kGainSets[1]);
      ExpectConversion(expected, [&](const Canvas& out) {
        if (bits == 8) return engine.ConvertRawToPlanes8(mosaic, out);
        engine.ConvertRawToPlanes16(mosaic, out);
      });
    });
  }
}

}  // namespace
}  // namespace qx::test
