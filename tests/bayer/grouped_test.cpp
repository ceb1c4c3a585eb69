/*
 * Checks the RGBx and YUV conversions for several sets of processor features against a model that
 * works pixel by pixel. A Kernel tells which pixels are handled in groups, since those round
 * differently from the rest. The YUV model builds on the kernel's colours, and the tests set the
 * engine's features to match the kernel before they compare whole canvases.
 */
#include <cmath>
#include <thread>

#include "bayer/test_mosaic.h"

namespace qx::test {
namespace {

constexpr auto kMMX = BayerMosaicConversionImpl::kMMX;
constexpr auto kSSE2 = BayerMosaicConversionImpl::kSSE2;

// Groups lie side by side from a first column that depends on the mosaic's parity. The first and
// last rows, and columns that fill no whole group, follow the ungrouped rule.
struct Kernel {
  std::uint32_t features;
  int groupWidth;  // 0: none
  int firstColumn[2];
  int lastColumnFromWidth;

  bool Groups(const TestMosaic& mosaic, int x, int y) const {
    const int first = firstColumn[mosaic.parity % 2];
    if (groupWidth == 0 || mosaic.width < 6) return false;
    if (y == 0 || y == mosaic.height - 1 || x < first) return false;
    // The last column of the group that holds x. With first 3 and width 4, x = 9 gives 9 - 2 + 3 =
    // 10. With the limit at -2, a mosaic 12 wide still has that group, but one 11 wide leaves
    // columns 7 to 10 ungrouped.
    const int lastOfGroup = x - (x - first) % groupWidth + groupWidth - 1;
    return lastOfGroup <= mosaic.width + lastColumnFromWidth;
  }

  Colours ColoursAt(const TestMosaic& mosaic, int x, int y, const Gains& gains) const {
    return EachColour([&](int colour) {
      Fraction mean = mosaic.Bilinear(x, y, colour);
      // A group rounds the mean down before the gain, other pixels only after it. A sum of 7 over
      // 4 samples with a gain of 64 thirty-seconds gives 1 * 2 = 2 in a group and 448 / 128 = 3
      // outside.
      if (Groups(mosaic, x, y)) mean = {mean.Floor(), 1};
      return std::min<std::int64_t>(255,
                                    mean.sum * InThirtySeconds(gains[colour]) / (32 * mean.count));
    });
  }
};

constexpr Kernel kRGBxKernels[] = {{kMMX, 4, {3, 4}, -2}, {kMMX | kSSE2, 16, {5, 4}, -3}};
// The empty last entry has no features and no groups, so all its pixels follow the ungrouped rule.
constexpr Kernel kYUVKernels[] = {{kMMX | kSSE2, 16, {1, 2}, -3}, {kMMX, 4, {1, 2}, -2}, {}};

TEST(GroupedRGBx, ServesFewProcessorsFromSixColumnsOn) {
  ForEachMosaic(8, [](const TestMosaic& mosaic) {
    for (const Kernel& kernel : kRGBxKernels) {
      for (const Gains& gains : kGainSets) {
        auto engine = EngineFor(mosaic, gains, 20);
        Canvas expected(mosaic.width, mosaic.height, 8, 4);
        // Such narrow mosaics must not depend on threads or features, so the engine's own output
        // before these are changed is the expectation.
        if (mosaic.width < 6) {
          engine.ConvertLinearToRGBx888Packed(mosaic, expected);  // as on four processors
        } else {
          ForEachPixel(mosaic.width, mosaic.height, [&](int x, int y) {
            expected.SetPixel(x, y, kernel.ColoursAt(mosaic, x, y, gains));
            // Groups write 0 into the fourth byte; for other pixels the model sets nothing there.
            if (kernel.Groups(mosaic, x, y)) expected.Set(x, y, 3, 0);
          });
        }
        engine.State().threadCount = 3;
        engine.State().processorFeatures = kernel.features;
        ExpectConversion(
            expected, [&](const Canvas& out) { engine.ConvertLinearToRGBx888Packed(mosaic, out); });
      }
    }
  });
}

Canvas ExpectedYUV(const TestMosaic& mosaic, const Kernel& kernel, const Gains& gains,
                   ChromaFactors factors, bool sharpen) {
  // Row 0 is U, for even columns, and row 1 is V, for odd ones. Each is computed from the colours
  // of its own pixel, not from the pair's mean.
  constexpr double kModels[2][3] = {{-0.147, -0.289, 0.436}, {0.615, -0.515, -0.1}};
  Canvas yuv(mosaic.width, mosaic.height, 8, 2);
  Canvas luma(mosaic.width, mosaic.height, 8);
  ForEachPixel(mosaic.width, mosaic.height, [&](int x, int y) {
    const Colours rgb = kernel.ColoursAt(mosaic, x, y, gains);
    // The weights add up to 1023, so white comes out as 254, not 255.
    luma.Set(x, y, 0, (306 * rgb[kRed] + 601 * rgb[kGreen] + 116 * rgb[kBlue]) / 1024);
    const auto factor = static_cast<float>(x % 2 == 0 ? factors.u : factors.v);
    // 128 * 1024, which puts colourless pixels at 128 after the division.
    double sum = 131072;
    for (int c : {kRed, kGreen, kBlue})
      sum += std::trunc(factor * kModels[x % 2][c] * 1024) * rgb[c];
    yuv.Set(x, y, 1, static_cast<int>(std::clamp(std::floor(sum / 1024), 0.0, 255.0)));
  });
  ForEachPixel(mosaic.width, mosaic.height, [&](int x, int y) {
    const auto at = [&](int i) { return luma.Get(std::clamp(i, 0, mosaic.width - 1), y); };
    // A flat row stays as it is; 100 between two 90s becomes (400 - 180) / 2 = 110. At the borders
    // the pixel stands in for its missing neighbour.
    yuv.Set(x, y, 0, sharpen ? std::clamp((4 * at(x) - at(x - 1) - at(x + 1)) / 2, 0, 255) : at(x));
  });
  return yuv;
}

void ExpectYUV(const TestMosaic& mosaic, const Kernel& kernel, const Gains& gains,
               ChromaFactors factors, bool sharpen) {
  auto engine = EngineFor(mosaic, gains, 20);
  engine.State().processorFeatures = kernel.features;
  engine.State().chromaFactors = factors;
  ExpectConversion(ExpectedYUV(mosaic, kernel, gains, factors, sharpen),
                   [&](const Canvas& out) { engine.ConvertToYUV422Packed(mosaic, out, sharpen); });
}

TEST(GroupedYUV, MatchesThePerPixelRule) {
  ForEachMosaic(8, [](const TestMosaic& mosaic) {
    for (const Kernel& kernel : kYUVKernels) {
      ExpectYUV(mosaic, kernel, kGainSets[0], {8.0, 4.0}, false);
      ExpectYUV(mosaic, kernel, kGainSets[1], {0.7, 0.5}, true);
      ExpectYUV(mosaic, kernel, kGainSets[2], {}, false);
    }
  });
  ExpectYUV(TestMosaic::Random(1025, 3, 8, bmpBG), kYUVKernels[0], kGainSets[0], {}, true);
}

TEST(GroupedYUV, KnownColours) {
  // For {50, 100, 25}, brightness is 78300 / 1024 = 76 and U is (131072 - 7500 - 29500 + 11150) /
  // 1024 = 102. Pure green and pure red drive V past 0 and 255, which tests the clamping.
  const std::pair<Colours, std::vector<int>> cases[] = {{{50, 100, 25}, {76, 102, 76, 104}},
                                                        {{255, 255, 255}, {254, 128, 254, 128}},
                                                        {{0, 255, 0}, {149, 54, 149, 0}},
                                                        {{255, 0, 0}, {76, 90, 76, 255}}};
  for (const auto& [colours, bytes] : cases) {
    const auto mosaic = TestMosaic::Flat(4, 2, 8, bmpGR, colours);
    const Canvas out(4, 2, 8, 2);
    EngineFor(mosaic).ConvertToYUV422Packed(mosaic, out, false);
    EXPECT_EQ(std::vector<int>(out.data, out.data + 4), bytes);
  }
}

TEST(GroupedYUV, EnginesOnSeveralThreadsKeepTheirOwnGains) {
  const auto mosaic = TestMosaic::Random(200, 20, 8, bmpRG);
  // Declared after the mosaic, so the threads are joined before it is destroyed.
  std::vector<std::jthread> threads;
  for (const Gains& gains : kGainSets) {
    // `gains` refers to an element of kGainSets, so capturing it by reference outlasts the loop's
    // step.
    threads.emplace_back([&] {
      const Canvas expected = ExpectedYUV(mosaic, kYUVKernels[0], gains, {}, false);
      const auto engine = EngineFor(mosaic, gains);
      const Canvas out(mosaic.width, mosaic.height, 8, 2);
      for (int run = 0; run < 100; ++run) {
        engine.ConvertToYUV422Packed(mosaic, out, false);
        ASSERT_TRUE(out.Equals(expected));
      }
    });
  }
}

}  // namespace
}  // namespace qx::test
