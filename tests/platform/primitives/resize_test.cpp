/*
 * Checks resizing against a plain floating-point model. For each pair of sizes an init primitive
 * fills a ResizeSpec and the model computes the expected image pixel by pixel. ExpectResult then
 * resizes line by line and compares that with the model, and the result in turn is the reference
 * for resizing as a whole on each instruction set. The last test covers sizes, views and plans
 * that must be refused.
 */
#include "primitives/resize.h"

#include "platform/primitives/test_image.h"

namespace qx::test {
namespace {

using enum InterpolationType;

// Go to both the cubic init and the model, which must weigh with the same kernel.
constexpr float kB = 1.0f, kC = 0.75f;

// Smaller, larger, unchanged, shorter than the taps, wider than a tile, and by a huge ratio.
constexpr std::pair<RegionSize, RegionSize> kSizes[] = {
    {{67, 9}, {41, 5}}, {{10, 4}, {37, 11}}, {{16, 3}, {16, 3}},     {{1, 1}, {5, 3}},
    {{3, 2}, {1, 7}},   {{2, 3}, {2300, 2}}, {{2500, 2}, {1701, 3}}, {{9000, 1}, {3, 2}}};

// Weight of a sample at distance `x`, which must lie in 0 to 2; the second formula reaches zero at
// 2. With b = 1 the weight is 4/6 at distance 0 and 1/6 at distance 1, so a position right on a
// sample gets 1/6 + 4/6 + 1/6 = 1.
double Mitchell(double x, double b, double c) {
  const double x2 = x * x, x3 = x2 * x;
  if (x < 1) return ((12 - 9 * b - 6 * c) * x3 + (-18 + 12 * b + 6 * c) * x2 + 6 - 2 * b) / 6;
  return ((-b - 6 * c) * x3 + (6 * b + 30 * c) * x2 + (-12 * b - 48 * c) * x + 8 * b + 24 * c) / 6;
}

// Index d of a signal `at` that is resized from one length to another.
double Resampled(InterpolationType type, int from, int to, int d, const auto& at) {
  // The centre of pixel d, (d + 0.5) * from / to, rounded down in whole numbers so that no
  // floating-point error can shift it. From 10 to 37, pixel 4 takes 90 / 74 = 1. The result stays
  // below `from`, so it needs no clamp.
  if (type == kNearest) return at((2 * d + 1) * from / (2 * to));
  // Centres of pixels are mapped onto each other, hence the two halves. From 1 to 5, pixel 0 lies
  // at 0.1 - 0.5 = -0.4, left of the first sample.
  const double position = (d + 0.5) * from / to - 0.5;
  double sum = 0;
  // Four taps at any ratio: shrinking does not widen the kernel. For kLinear the outer two are at
  // least 1 away and weigh nothing.
  for (int k = -1; k <= 2; ++k) {
    // Needs floor, as a cast alone would take -0.4 to 0 instead of -1.
    const int index = static_cast<int>(std::floor(position)) + k;
    const double x = std::abs(position - index);
    const double weight = type == kLinear ? std::max(1 - x, 0.0) : Mitchell(x, kB, kC);
    // Taps beyond either end repeat the sample at the edge.
    sum += weight * at(std::clamp(index, 0, from - 1));
  }
  return sum;
}

double Resampled(InterpolationType type, RegionSize from, RegionSize to, int x, int y,
                 const auto& at) {
  // Resamples a column whose entries are themselves resampled lines. Nothing is rounded in
  // between, so the caller rounds just once.
  return Resampled(type, from.height, to.height, y, [&](int line) {
    return Resampled(type, from.width, to.width, x, [&](int column) { return at(column, line); });
  });
}

// Resizes as a whole on every instruction set, and line by line.
template <typename Sample>
void ExpectResult(const ResizePrimitive<Sample>& resize, const ResizeSpec& spec,
                  TestImage<Sample>& source, const TestImage<Sample>& blank,
                  const TestImage<Sample>& expected) {
  SCOPED_TRACE(resize.name);
  TestImage<Sample> byLines = blank;
  for (int y = 0; y < byLines.View().height; ++y) {
    // The third argument is the line of the whole result at which the given view starts.
    ASSERT_EQ(resize(source.View(), byLines.View().Lines(y, 1), y, spec), kPrimitiveOk);
  }
  // Nearest only copies samples and must be exact; the weighted kinds may differ from the model by
  // one.
  EXPECT_TRUE(byLines.Matches(expected, spec.parameters.interpolation == kNearest ? 0 : 1));
  ForEachSimdTarget([&] {
    TestImage<Sample> whole = blank;
    ASSERT_EQ(resize(source.View(), whole.View(), 0, spec), kPrimitiveOk);
    // No tolerance here: neither the split into lines nor the instruction set may change a sample.
    EXPECT_TRUE(whole.Matches(byLines));
  });
}

template <typename Sample>
void ExpectResizes(InterpolationType type, const auto& init,
                   std::initializer_list<std::pair<ResizePrimitive<Sample>, int>> forms) {
  ResizeSpec spec;  // reused, as from frame to frame
  for (const auto& [from, to] : kSizes) {
    ASSERT_EQ(init(from, to, spec), kPrimitiveOk);
    for (const auto& [resize, channels] : forms) {
      TestImage<Sample> source(from.width, from.height, channels);
      // `blank` holds random samples, not zeros, so a pixel that is never written shows up as a
      // difference.
      TestImage<Sample> blank(to.width, to.height, channels), expected = blank;
      blank.ForEachPixel([&](int x, int y) {
        for (int c = 0; c < channels; ++c) {
          const auto at = [&](int column, int line) { return source(column, line, c); };
          expected(x, y, c) = Rounded<Sample>(Resampled(type, from, to, x, y, at));
        }
      });
      ExpectResult(resize, spec, source, blank, expected);
    }
  }
}

TEST(Resize, Nearest) {
  ExpectResizes<uint8_t>(kNearest, ippiResizeNearestInit_8u,
                         {{ippiResizeNearest_8u_C1R, 1},
                          {ippiResizeNearest_8u_C3R, 3},
                          {ippiResizeNearest_8u_C4R, 4}});
  ExpectResizes<uint16_t>(kNearest, ippiResizeNearestInit_16u,
                          {{ippiResizeNearest_16u_C1R, 1}, {ippiResizeNearest_16u_C3R, 3}});
}

TEST(Resize, Linear) {
  ExpectResizes<uint8_t>(
      kLinear, ippiResizeLinearInit_8u,
      {{ippiResizeLinear_8u_C1R, 1}, {ippiResizeLinear_8u_C3R, 3}, {ippiResizeLinear_8u_C4R, 4}});
  ExpectResizes<uint16_t>(kLinear, ippiResizeLinearInit_16u,
                          {{ippiResizeLinear_16u_C1R, 1}, {ippiResizeLinear_16u_C3R, 3}});
}

TEST(Resize, Cubic) {
  // Fits the cubic init, which also takes the two kernel parameters, to the three arguments
  // ExpectResizes passes.
  const auto with = [](const ResizeCubicInitPrimitive& init) {
    return [&](RegionSize from, RegionSize to, ResizeSpec& spec) {
      // Same sizes, other kernel: a plan that was kept because the sizes agree would have the
      // wrong weights.
      EXPECT_EQ(init(from, to, 0, 0, spec), kPrimitiveOk);  // must not be mistaken for the next
      return init(from, to, kB, kC, spec);
    };
  };
  ExpectResizes<uint8_t>(
      kCubic, with(ippiResizeCubicInit_8u),
      {{ippiResizeCubic_8u_C1R, 1}, {ippiResizeCubic_8u_C3R, 3}, {ippiResizeCubic_8u_C4R, 4}});
  ExpectResizes<uint16_t>(kCubic, with(ippiResizeCubicInit_16u),
                          {{ippiResizeCubic_16u_C1R, 1}, {ippiResizeCubic_16u_C3R, 3}});
}

// Pixels have two samples, first Y and then U or V in turn. Y is resized over the full width, U
// and V each as an image of their own with about half the columns.
void ExpectResizes422(InterpolationType type, const ResizeInitPrimitive& init,
                      const ResizePrimitive<uint8_t>& resize) {
  ResizeSpec spec;
  for (const auto& [from, to] : kSizes) {
    ASSERT_EQ(init(from, to, spec), kPrimitiveOk);
    TestImage<uint8_t> source(from.width, from.height, 2);
    TestImage<uint8_t> blank(to.width, to.height, 2), expected = blank;
    blank.ForEachPixel([&](int x, int y) {
      // The model takes a const reference, but the image's call operator is not const; the wrapper
      // can be called all the same. The channel defaults to 0, which is Y.
      expected(x, y) = Rounded<uint8_t>(Resampled(type, from, to, x, y, std::ref(source)));
      const int odd = x % 2;  // even pixels hold U, odd ones V
      // Columns of U or V in a line: a width of 67 has 34 of U and 33 of V, a width of 1 has one
      // of U and none of V.
      const auto entries = [&](RegionSize s) {
        return RegionSize{(s.width + 1 - odd) / 2, s.height};
      };
      const auto at = [&](int k, int line) { return source(2 * k + odd, line, 1); };
      // A source one pixel wide has no V to resize, so 128 is expected for it. Otherwise pixel x
      // is entry x / 2 of its channel: pixel 5 is entry 2 of V.
      expected(x, y, 1) =
          entries(from).width == 0
              ? 128
              : Rounded<uint8_t>(Resampled(type, entries(from), entries(to), x / 2, y, at));
    });
    ExpectResult(resize, spec, source, blank, expected);
  }
}

TEST(Resize, TreatsTheChannelsOf422Apart) {
  ExpectResizes422(kNearest, ippiResizeYUV422NearestInit, ippiResizeYUV422Nearest_8u_C2R);
  ExpectResizes422(kLinear, ippiResizeYUV422LinearInit, ippiResizeYUV422Linear_8u_C2R);
}

TEST(Resize, RefusesWhatDoesNotFitThePlan) {
  TestImage<uint8_t> source(8, 8), result(4, 4);
  const auto from = source.View(), to = result.View();
  ResizeSpec spec;
  std::size_t bytes = 0;
  EXPECT_EQ(ippiResizeLinearInit_8u({8, 8}, {4, 0}, spec), kPrimitiveBadSize);
  // The refused init has left no plan to ask about or to run.
  EXPECT_EQ(ippiResizeGetBufferSize_8u(spec, bytes), kPrimitiveNullPointer);
  EXPECT_EQ(ippiResizeLinear_8u_C1R(from, to, 0, spec), kPrimitiveNullPointer);

  ASSERT_EQ(ippiResizeLinearInit_8u({8, 8}, {4, 4}, spec), kPrimitiveOk);
  EXPECT_EQ(ippiResizeGetBufferSize_8u(spec, bytes), kPrimitiveOk);
  EXPECT_EQ(ippiResizeLinear_8u_C1R(from, to, 1, spec), kPrimitiveBadArgument);
  EXPECT_EQ(ippiResizeLinear_8u_C1R(from, to, -1, spec), kPrimitiveBadArgument);
  // The plan was made for 8 source lines, and this view has 7.
  EXPECT_EQ(ippiResizeLinear_8u_C1R(from.Lines(0, 7), to, 0, spec), kPrimitiveBadArgument);
  // A plan serves only its own kind: neither cubic nor 4:2:2 resizing accepts a linear one.
  EXPECT_EQ(ippiResizeCubic_8u_C1R(from, to, 0, spec), kPrimitiveBadArgument);
  EXPECT_EQ(ippiResizeYUV422Linear_8u_C2R(from, to, 0, spec), kPrimitiveBadArgument);
}

}  // namespace
}  // namespace qx::test
