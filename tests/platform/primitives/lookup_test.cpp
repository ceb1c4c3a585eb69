/*
 * Checks lookup tables in two ways. Full curves with an entry for each sample value run over many
 * widths and instruction sets, while short curves with results worked out by hand run on single
 * samples. In both, an init primitive turns pairs of values and levels into a LookupSpec, which
 * the apply primitive then uses to change an image in place. The last test covers curves and plans
 * that must be refused.
 */
#include "primitives/lookup.h"

#include <numeric>

#include "platform/primitives/test_image.h"

namespace qx::test {
namespace {

using enum InterpolationType;

// `stride` counts the samples of a pixel. With 4, only three channels get a curve, and the fourth
// sample must come back unchanged.
template <typename Sample>
void ExpectMaps(const LookupInitPrimitive<Sample>& init, const LookupPrimitive<Sample>& apply,
                int stride) {
  SCOPED_TRACE(apply.name);
  const int channels = std::min(stride, 3);
  // The factor is odd, so the cast, which wraps, still gives each input its own output. For 8
  // bits, input 10 in channel 1 gives 10 * 39 + 1 = 391, which becomes 135.
  const auto output = [](int input, int c) {
    return static_cast<Sample>(input * (2 * c + 37) + c);
  };
  // One level more than there are sample values, 0 to 256 for 8 bits: kNearest leaves samples from
  // the last level on alone, so 255 needs a level above it.
  std::vector<int32_t> levels(std::numeric_limits<Sample>::max() + 2);
  std::iota(levels.begin(), levels.end(), 0);
  std::vector<std::vector<int32_t>> values(channels, levels);
  std::vector<LookupCurve> curves;
  for (int c = 0; c < channels; ++c) {
    for (int32_t& value : values[c]) value = output(value, c);
    curves.push_back({values[c], levels});
  }
  LookupSpec<Sample> spec;
  ASSERT_EQ(init(kNearest, curves, spec), kPrimitiveOk);
  ForEachWidth([&](int width) {
    // `expected` is copied before the call, so padding and unmapped samples are compared with
    // their old contents.
    TestImage<Sample> image(width, kHeight, stride, stride - channels), expected = image;
    image.ForEachPixel([&](int x, int y) {
      for (int c = 0; c < channels; ++c) expected(x, y, c) = output(image(x, y, c), c);
    });
    ASSERT_EQ(apply(image.View(), spec), kPrimitiveOk);
    EXPECT_TRUE(image.Matches(expected));
  });
}

TEST(Lookup, MapsEachChannelThroughItsTable) {
  ExpectMaps(ippiLUT_Init_8u, ippiLUT_8u_C1IR, 1);
  ExpectMaps(ippiLUT_Init_8u, ippiLUT_8u_C3IR, 3);
  ExpectMaps(ippiLUT_Init_8u, ippiLUT_8u_AC4IR, 4);
  ExpectMaps(ippiLUT_Init_16u, ippiLUT_16u_C1IR, 1);
  ExpectMaps(ippiLUT_Init_16u, ippiLUT_16u_C3IR, 3);
}

TEST(Lookup, InterpolatesBetweenThePairs) {
  // The distance between these two is 2^32 - 1, which does not fit the type of the levels.
  constexpr int32_t kLeast = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
  const struct {
    const char* what;
    InterpolationType type;
    std::vector<int32_t> levels, values;
    // Input and expected result. Inputs outside the levels stay as they are. With kNearest the
    // last level is outside too, with kLinear it is inside: levels 10 and 13 with values 0 and 2
    // take 11 to 0.67, rounded to 1, and 13 to 2.
    std::vector<std::pair<uint8_t, int>> mappings;
  } cases[] = {
      {"steps leave the last level",
       kNearest,
       {10, 100, 200},
       {1, 300, 3},
       {{9, 9}, {10, 1}, {99, 1}, {100, 255}, {199, 255}, {200, 200}}},
      {"surplus levels", kNearest, {0, 1, 2, 3}, {7, 8}, {{0, 7}, {1, 1}, {2, 2}}},
      {"inversion", kLinear, {0, 255}, {255, 0}, {{0, 255}, {100, 155}, {255, 0}}},
      {"rounding", kLinear, {10, 13}, {0, 2}, {{9, 9}, {11, 1}, {12, 1}, {13, 2}, {14, 14}}},
      {"saturation", kLinear, {0, 100}, {-100, 400}, {{10, 0}, {30, 50}, {90, 255}, {100, 255}}},
      {"first segment wins", kLinear, {0, 100, 50, 150}, {0, 200, 0, 100}, {{60, 120}, {120, 70}}},
      {"extreme pairs", kLinear, {kLeast, kMost}, {kLeast, kMost}, {{0, 0}, {77, 77}}},
      {"two pairs: a line", kCubic, {0, 100}, {0, 200}, {{25, 50}, {100, 200}}},
      {"three pairs: x^2", kCubic, {0, 10, 15}, {0, 100, 225}, {{5, 25}, {12, 144}, {15, 225}}},
      // The first four pairs lie on x^3 / 500, the last four on that - (x-10)(x-20)(x-30) / 200.
      {"four pairs around",
       kCubic,
       {0, 10, 20, 30, 40},
       {0, 2, 16, 54, 98},
       {{7, 1}, {15, 7}, {25, 33}, {35, 76}, {40, 98}, {41, 41}}},
      {"levels that do not rise", kCubic, {0, 10, 10, 30}, {0, 100, 0, 200}, {{5, 50}, {20, 100}}},
  };
  LookupSpec<uint8_t> spec;
  for (const auto& c : cases) {
    const LookupCurve curves[] = {{c.values, c.levels}};
    ASSERT_EQ(ippiLUT_Init_8u(c.type, curves, spec), kPrimitiveOk) << c.what;
    for (const auto& [input, expected] : c.mappings) {
      uint8_t sample = input;
      ASSERT_EQ(ippiLUT_8u_C1IR({&sample, 1, 1, 1}, spec), kPrimitiveOk);
      // The plus makes the input print as a number instead of a character.
      EXPECT_EQ(sample, expected) << c.what << ", input " << +input;
    }
  }
}

TEST(Lookup, RefusesTooFewLevelsAndAnUnfitPlan) {
  const int32_t one[] = {0}, two[] = {0, 9};
  LookupSpec<uint8_t> spec;
  TestImage<uint8_t> image(4, 1, 3);
  std::size_t bytes = 0;
  // One value with two levels, then two values with one level: the shorter list decides.
  for (const LookupCurve& curve : {LookupCurve{one, two}, LookupCurve{two, one}}) {
    EXPECT_EQ(ippiLUT_GetSize({&curve, 1}, 1, bytes), kPrimitiveBadArgument);
    EXPECT_EQ(ippiLUT_Init_8u(kLinear, {&curve, 1}, spec), kPrimitiveBadArgument);
  }
  // The refused inits have left the spec without a plan.
  EXPECT_EQ(ippiLUT_8u_C1IR(image.View(), spec), kPrimitiveNullPointer);

  const LookupCurve curves[] = {{two, two}};
  EXPECT_EQ(ippiLUT_GetSize(curves, 2, bytes), kPrimitiveOk);
  EXPECT_EQ(bytes, 2u * 65536);
  ASSERT_EQ(ippiLUT_Init_8u(kLinear, curves, spec), kPrimitiveOk);
  // The plan holds one curve, but this form needs three.
  EXPECT_EQ(ippiLUT_8u_C3IR(image.View(), spec), kPrimitiveBadArgument);
}

}  // namespace
}  // namespace qx::test
