/*
 * Checks the affine warp and the functions that prepare it. Rotation chains these in the order
 * they depend on each other: shift, coefficients, bounds, corrected coefficients, size of the
 * result and finally the WarpSpec that the warp needs. Quarter turns of a tiny image are compared
 * with results written out by hand, larger rotations with a model that looks up the source of each
 * pixel. The other tests cover the fixed centre and the input that must be refused.
 */
#include "primitives/warp.h"

#include <numbers>

#include "platform/primitives/test_image.h"

namespace qx::test {
namespace {

// A rotation about the centre, moved so that its bounds start at the origin.
struct Rotation {
  // Maps source to destination: the first row gives x as m[0][0] * x + m[0][1] * y + m[0][2], the
  // second row y.
  AffineCoefficients m;
  RegionSize size;
  WarpSpec spec;

  Rotation(RegionSize source, double angle) {
    WarpPoint shift;
    WarpBound bound;
    // The division is in whole numbers, so a width of 3 gives 1. The exact centre does not matter,
    // because the shift is corrected below.
    EXPECT_EQ(ippiGetRotateShift({source.width / 2 * 1.0, source.height / 2 * 1.0}, angle, shift),
              0);
    EXPECT_EQ(ippiGetRotateTransform(angle, shift, m), 0);
    EXPECT_EQ(ippiGetAffineBound(source, m, bound), 0);
    // Taking the lower bounds off the shift moves the result to the origin; the angle stays the
    // same.
    EXPECT_EQ(ippiGetRotateTransform(angle, {shift.x - bound.min.x, shift.y - bound.min.y}, m), 0);
    // Bounds are positions of pixels, both included, so a span of 2 holds 3 pixels. A span just
    // under 2 would be cut to 1 and cost a line or column, which the quarter turns would reveal.
    size = {static_cast<int>(bound.max.x - bound.min.x) + 1,
            static_cast<int>(bound.max.y - bound.min.y) + 1};
    EXPECT_EQ(ippiWarpAffineNearestInit(source, size, m, spec), 0);
  }
};

TEST(Warp, RotationKeepsItsCentreInPlace) {
  WarpPoint shift;
  AffineCoefficients m;
  ASSERT_EQ(ippiGetRotateShift({40, 10}, 30, shift), kPrimitiveOk);
  ASSERT_EQ(ippiGetRotateTransform(30, shift, m), kPrimitiveOk);
  EXPECT_NEAR(m[0][0], std::numbers::sqrt3 / 2, 1e-15);
  EXPECT_NEAR(m[0][1], 0.5, 1e-15);
  // The centre (40, 10) put through the map must come out as itself.
  EXPECT_NEAR(m[0][0] * 40 + m[0][1] * 10 + m[0][2], 40, 1e-12);
  EXPECT_NEAR(m[1][0] * 40 + m[1][1] * 10 + m[1][2], 10, 1e-12);
}

// Positive angles turn anticlockwise: at 90 degrees the right column, 3 and 6, becomes the first
// line. 270 and -90 must agree.
TEST(Warp, QuarterTurnsLoseNoLine) {
  const std::vector<uint8_t> source = {1, 2, 3, 4, 5, 6};  // 3 x 2
  const struct {
    double angle;
    RegionSize size;
    std::vector<uint8_t> expected;
  } cases[] = {{0, {3, 2}, source},
               {90, {2, 3}, {3, 6, 2, 5, 1, 4}},
               {180, {3, 2}, {6, 5, 4, 3, 2, 1}},
               {270, {2, 3}, {4, 1, 5, 2, 6, 3}},
               {-90, {2, 3}, {4, 1, 5, 2, 6, 3}},
               {360, {3, 2}, source}};
  for (const auto& [angle, size, expected] : cases) {
    const Rotation rotation({3, 2}, angle);
    // Has to hold before the warp runs, since `result` has room for just 6 samples.
    ASSERT_EQ(rotation.size, size) << angle;
    std::vector<uint8_t> result(6);
    const ImageView<uint8_t> view{result.data(), size.width, size.width, size.height};
    ASSERT_EQ(ippiWarpAffineNearest_8u_C1R({source.data(), 3, 3, 2}, view, 0, rotation.spec), 0);
    EXPECT_EQ(result, expected) << angle;
  }
}

template <typename Sample>
void ExpectRotates(const WarpPrimitive<Sample>& warp, int channels) {
  static constexpr RegionSize kSource{150, 43};
  TestImage<Sample> source(kSource.width, kSource.height, channels);
  for (double angle : {0.001, 31.0, 90.0, 137.5, 200.0, 301.0}) {
    SCOPED_TRACE(testing::Message() << warp.name << " by " << angle);
    const Rotation rotation(kSource, angle);
    // Binds the members of Rotation in the order of their declaration.
    const auto& [m, size, spec] = rotation;
    TestImage<Sample> blank(size.width, size.height, channels), expected = blank;
    blank.ForEachPixel([&](int x, int y) {
      // The inverse of a rotation is its transpose.
      const double dx = x - m[0][2], dy = y - m[1][2];
      // Adding 0.5 and rounding down takes the nearest pixel. The floor matters left of the image:
      // -0.6 + 0.5 = -0.1 must become -1, which is outside, while a cast would make it 0.
      const int fromX = static_cast<int>(std::floor(m[0][0] * dx + m[1][0] * dy + 0.5));
      const int fromY = static_cast<int>(std::floor(m[0][1] * dx + m[1][1] * dy + 0.5));
      const bool inside =
          fromX >= 0 && fromX < kSource.width && fromY >= 0 && fromY < kSource.height;
      for (int c = 0; c < channels; ++c) expected(x, y, c) = inside ? source(fromX, fromY, c) : 0;
    });
    ForEachSimdTarget([&] {
      TestImage<Sample> result = blank;
      // Warps the lines from 5 on first and the top five after them, so a call cannot rely on
      // having followed the one for the lines above.
      for (const auto& [first, count] : {std::pair(5, size.height - 5), {0, 5}}) {
        ASSERT_EQ(warp(source.View(), result.View().Lines(first, count), first, spec), 0);
      }
      EXPECT_TRUE(result.Matches(expected));
    });
  }
}

TEST(Warp, TakesTheNearestPixelOrZero) {
  ExpectRotates(ippiWarpAffineNearest_8u_C1R, 1);
  ExpectRotates(ippiWarpAffineNearest_8u_C3R, 3);
  ExpectRotates(ippiWarpAffineNearest_8u_C4R, 4);
  ExpectRotates(ippiWarpAffineNearest_16u_C1R, 1);
  ExpectRotates(ippiWarpAffineNearest_16u_C3R, 3);
}

TEST(Warp, RefusesAMapWithoutAnInverse) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  WarpSpec spec;
  WarpPoint shift;
  std::size_t bytes = 0;
  EXPECT_EQ(ippiGetRotateShift({}, kNaN, shift), kPrimitiveBadArgument);
  // The first map has the determinant 1 * 4 - 2 * 2 = 0; the second could be inverted but for its
  // shift, which is not a number.
  for (const AffineCoefficients& m : {AffineCoefficients{{{1, 2, 0}, {2, 4, 0}}},
                                      AffineCoefficients{{{1, 0, kNaN}, {0, 1, 0}}}}) {
    EXPECT_EQ(ippiWarpAffineNearestInit({2, 2}, {2, 2}, m, spec), kPrimitiveBadArgument);
  }
  // Neither refused init has left a plan in the spec.
  EXPECT_EQ(ippiWarpGetBufferSize(spec, bytes), kPrimitiveNullPointer);
}

}  // namespace
}  // namespace qx::test
