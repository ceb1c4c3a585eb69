#include "primitives/arithmetic.h"

#include "platform/primitives/test_image.h"

namespace qx::test {
namespace {

template <typename Sample, std::size_t kCount, typename... Extra>
void ExpectFormula(
    const Primitive<ImageView<Sample>, const std::array<Sample, kCount>&, Extra...>& primitive,
    int stride, std::array<Sample, kCount> constants, const auto& formula, Extra... extra) {
  SCOPED_TRACE(primitive.name);
  ForEachWidth([&](int width) {
    TestImage<Sample> image(width, kHeight, stride, stride - kCount), expected = image;
    image.ForEachPixel([&](int x, int y) {
      for (std::size_t c = 0; c < kCount; ++c) {
        expected(x, y, c) = Rounded<Sample>(formula(image(x, y, c), constants[c]));
      }
    });
    ASSERT_EQ(primitive(image.View(), constants, extra...), kPrimitiveOk);
    EXPECT_TRUE(image.Matches(expected));
  });
}

TEST(Arithmetic, AddsWithSaturation) {
  const std::plus<double> add;
  ExpectFormula(ippiAddC_8u_C1IRSfs, 1, {90}, add);
  ExpectFormula(ippiAddC_8u_C3IRSfs, 3, {1, 0, 200}, add);
  ExpectFormula(ippiAddC_8u_AC4IRSfs, 4, {1, 30, 200}, add);
  ExpectFormula(ippiAddC_8u_C4IRSfs, 4, {1, 0, 200, 255}, add);
  ExpectFormula(ippiAddC_16u_C1IRSfs, 1, {9000}, add);
  ExpectFormula(ippiAddC_16u_C3IRSfs, 3, {1, 0, 40000}, add);
  ExpectFormula(ippiAddC_16u_C4IRSfs, 4, {1, 0, 40000, 65535}, add);
}

TEST(Arithmetic, SubtractsWithSaturation) {
  const std::minus<double> subtract;
  ExpectFormula(ippiSubC_8u_C1IRSfs, 1, {90}, subtract);
  ExpectFormula(ippiSubC_8u_C3IRSfs, 3, {1, 0, 200}, subtract);
  ExpectFormula(ippiSubC_8u_AC4IRSfs, 4, {1, 30, 200}, subtract);
  ExpectFormula(ippiSubC_8u_C4IRSfs, 4, {1, 0, 200, 255}, subtract);
  ExpectFormula(ippiSubC_16u_C1IRSfs, 1, {9000}, subtract);
  ExpectFormula(ippiSubC_16u_C3IRSfs, 3, {1, 0, 40000}, subtract);
  ExpectFormula(ippiSubC_16u_C4IRSfs, 4, {1, 0, 40000, 65535}, subtract);
}

TEST(Arithmetic, MultipliesWithTiesToEven) {
  for (int scale : {0, 4, 7}) {
    const auto multiply = [=](double v, double factor) { return v * factor / (1 << scale); };
    ExpectFormula(ippiMulC_8u_C1IRSfs, 1, {24}, multiply, scale);
    ExpectFormula(ippiMulC_8u_C3IRSfs, 3, {1, 8, 255}, multiply, scale);
    ExpectFormula(ippiMulC_8u_AC4IRSfs, 4, {0, 24, 64}, multiply, scale);
    ExpectFormula(ippiMulC_8u_C4IRSfs, 4, {3, 16, 24, 255}, multiply, scale);
    ExpectFormula(ippiMulC_16u_C1IRSfs, 1, {24}, multiply, scale);
    ExpectFormula(ippiMulC_16u_C3IRSfs, 3, {1, 8, 65535}, multiply, scale);
    ExpectFormula(ippiMulC_16u_C4IRSfs, 4, {0, 16, 24, 300}, multiply, scale);
  }
}

TEST(Arithmetic, ThresholdIsTheMinimum) {
  const auto limit = [](double v, double threshold) { return std::min(v, threshold); };
  ExpectFormula(ippiThreshold_GT_8u_C1IR, 1, {200}, limit);
  ExpectFormula(ippiThreshold_GT_16u_C1IR, 1, {4095}, limit);
  ExpectFormula(ippiThreshold_GT_16u_C3IR, 3, {1023, 0, 40000}, limit);
}

TEST(Arithmetic, ShiftsAreLogical) {
  ForEachWidth([](int width) {
    for (int bits : {0, 4, 15}) {
      TestImage<uint16_t> left(width, kHeight), right = left;
      auto expectedLeft = left, expectedRight = right;
      left.ForEachPixel([&](int x, int y) {
        expectedLeft(x, y) <<= bits;
        expectedRight(x, y) >>= bits;
      });
      ASSERT_EQ(ippiLShiftC_16u_C1IR(left.View(), bits), kPrimitiveOk);
      ASSERT_EQ(ippiRShiftC_16u_C1IR(right.View(), bits), kPrimitiveOk);
      EXPECT_TRUE(left.Matches(expectedLeft));
      EXPECT_TRUE(right.Matches(expectedRight));
    }
  });
}

}  // namespace
}  // namespace qx::test
