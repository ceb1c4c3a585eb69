#include "primitives/colour.h"

#include "platform/primitives/test_image.h"

namespace qx::test {
namespace {

using Bytes = TestImage<uint8_t>;
using Colour = std::array<double, 3>;

template <typename Sample>
Colour YuvOf(TestImage<Sample>& rgb, int x, int y) {
  const double luma = 0.299 * rgb(x, y, 0) + 0.587 * rgb(x, y, 1) + 0.114 * rgb(x, y, 2);
  return {luma, 0.492 * (rgb(x, y, 2) - luma) + 128, 0.877 * (rgb(x, y, 0) - luma) + 128};
}

Colour RgbOf(double luma, double u, double v) {
  u -= 128, v -= 128;
  return {luma + 1.14 * v, luma - 0.394 * u - 0.581 * v, luma + 2.032 * u};
}

void Put(Bytes& image, int x, int y, Colour colour) {
  for (int c = 0; c < 3; ++c) image(x, y, c) = Rounded<uint8_t>(colour[c]);
}

struct Planes {
  std::array<Bytes, 3> images;

  Planes(int width, int otherWidth)
      : images{{{width, kHeight}, {otherWidth, kHeight}, {otherWidth, kHeight}}} {}

  Bytes& operator[](int plane) { return images[plane]; }
  PlaneViews<uint8_t, 3> To() { return {images[0].View(), images[1].View(), images[2].View()}; }
  PlaneViews<const uint8_t, 3> From() { return {To()[0], To()[1], To()[2]}; }

  void Take(Bytes& packed) {
    packed.ForEachPixel([&](int x, int y) {
      for (int c = 0; c < 3; ++c) images[c](x, y) = packed(x, y, c);
    });
  }
  void ExpectMatches(const Planes& expected, int tolerance) const {
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(images[c].Matches(expected.images[c], tolerance)) << c;
  }
};

template <typename Sample>
void ExpectGrey(const TransferPrimitive<Sample>& toGrey, int stride) {
  SCOPED_TRACE(toGrey.name);
  ForEachWidth([&](int width) {
    TestImage<Sample> rgb(width, kHeight, stride, stride - 3), grey(width, kHeight),
        expected = grey;
    rgb.ForEachPixel([&](int x, int y) { expected(x, y) = Rounded<Sample>(YuvOf(rgb, x, y)[0]); });
    ASSERT_EQ(toGrey(rgb.View(), grey.View()), kPrimitiveOk);
    EXPECT_TRUE(grey.Matches(expected, 1));

    rgb.ForEachPixel(
        [&](int x, int y) { expected(x, y) = rgb(x, y, 2) = rgb(x, y, 1) = rgb(x, y); });
    ASSERT_EQ(toGrey(rgb.View(), grey.View()), kPrimitiveOk);
    EXPECT_TRUE(grey.Matches(expected));
  });
}

TEST(Colour, GreyIsTheLuma) {
  ExpectGrey(ippiRGBToGray_8u_C3C1R, 3);
  ExpectGrey(ippiRGBToGray_8u_AC4C1R, 4);
  ExpectGrey(ippiRGBToGray_16u_C3C1R, 3);
}

TEST(Colour, Converts444BothWays) {
  ForEachWidth([](int width) {
    Bytes source(width, kHeight, 3), result(width, kHeight, 3), yuv = result, rgb = result;
    source.ForEachPixel([&](int x, int y) {
      Put(yuv, x, y, YuvOf(source, x, y));
      Put(rgb, x, y, RgbOf(source(x, y, 0), source(x, y, 1), source(x, y, 2)));
    });
    ASSERT_EQ(ippiRGBToYUV_8u_C3R(source.View(), result.View()), kPrimitiveOk);
    EXPECT_TRUE(result.Matches(yuv, 1));
    ASSERT_EQ(ippiYUVToRGB_8u_C3R(source.View(), result.View()), kPrimitiveOk);
    EXPECT_TRUE(result.Matches(rgb, 1));
  });
}

TEST(Colour, EveryGreyMapsToItself) {
  ForEachSimdTarget([] {
    for (auto [to, from, stride] : {std::tuple(ippiRGBToYUV_8u_C3R, ippiYUVToRGB_8u_C3R, 3),
                                    {ippiRGBToYUV422_8u_C3C2R, ippiYUV422ToRGB_8u_C2C3R, 2}}) {
      Bytes rgb(256, 1, 3), back(256, 1, 3), yuv(256, 1, stride), expected = yuv;
      for (int x = 0; x < 256; ++x) {
        rgb(x, 0, 0) = rgb(x, 0, 1) = rgb(x, 0, 2) = expected(x, 0) = x;
        expected(x, 0, 1) = expected(x, 0, stride - 1) = 128;
      }
      ASSERT_EQ(to(rgb.View(), yuv.View()), kPrimitiveOk);
      EXPECT_TRUE(yuv.Matches(expected)) << to.name;
      ASSERT_EQ(from(yuv.View(), back.View()), kPrimitiveOk);
      EXPECT_TRUE(back.Matches(rgb)) << from.name;
    }
  });
}

TEST(Colour, ChromaOf422IsTheMeanOfAPair) {
  ForEachWidth([](int width) {
    Bytes rgb(width, kHeight, 3), packed(width, kHeight, 2), expectedPacked = packed;
    Planes rgbPlanes(width, width), first(width, width / 2), second = first, expected = first;
    rgbPlanes.Take(rgb);
    rgb.ForEachPixel([&](int x, int y) {
      const int partner = std::min(x ^ 1, width - 1), c = 1 + x % 2;
      const auto chroma = Rounded<uint8_t>((YuvOf(rgb, x, y)[c] + YuvOf(rgb, partner, y)[c]) / 2);
      expectedPacked(x, y) = expected[0](x, y) = Rounded<uint8_t>(YuvOf(rgb, x, y)[0]);
      expectedPacked(x, y, 1) = chroma;
      if (partner != x) expected[c](x / 2, y) = chroma;
    });
    ASSERT_EQ(ippiRGBToYUV422_8u_C3C2R(rgb.View(), packed.View()), kPrimitiveOk);
    EXPECT_TRUE(packed.Matches(expectedPacked, 1));
    ASSERT_EQ(ippiRGBToYUV422_8u_C3P3R(rgb.View(), first.To()), kPrimitiveOk);
    first.ExpectMatches(expected, 1);
    ASSERT_EQ(ippiRGBToYUV422_8u_P3R(rgbPlanes.From(), second.To()), kPrimitiveOk);
    second.ExpectMatches(first, 0);
  });
}

TEST(Colour, Packed422RepeatsItsChroma) {
  ForEachWidth([](int width) {
    Bytes yuv(width, kHeight, 2), rgb(width, kHeight, 3), expected = rgb;
    yuv.ForEachPixel([&](int x, int y) {
      const int holdsV = (x | 1) < width ? x | 1 : x - 1;
      Put(expected, x, y, RgbOf(yuv(x, y), yuv(x & ~1, y, 1), width > 1 ? yuv(holdsV, y, 1) : 128));
    });
    ASSERT_EQ(ippiYUV422ToRGB_8u_C2C3R(yuv.View(), rgb.View()), kPrimitiveOk);
    EXPECT_TRUE(rgb.Matches(expected, 1));
  });
}

TEST(Colour, Planar422RepeatsItsChroma) {
  ForEachWidth([](int width) {
    Planes yuv(width, width / 2), planes(width, width), expectedPlanes = planes;
    Bytes rgb(width, kHeight, 3), expected = rgb, rgbx(width, kHeight, 4, 1), expectedRgbx = rgbx;
    rgb.ForEachPixel([&](int x, int y) {
      const int k = std::min(x / 2, width / 2 - 1);
      Put(expected, x, y,
          RgbOf(yuv[0](x, y), k < 0 ? 128 : yuv[1](k, y), k < 0 ? 128 : yuv[2](k, y)));
    });
    ASSERT_EQ(ippiYUV422ToRGB_8u_P3C3R(yuv.From(), rgb.View()), kPrimitiveOk);
    EXPECT_TRUE(rgb.Matches(expected, 1));

    expectedPlanes.Take(rgb);
    rgb.ForEachPixel([&](int x, int y) { std::copy_n(&rgb(x, y), 3, &expectedRgbx(x, y)); });
    ASSERT_EQ(ippiYUV422ToRGB_8u_P3AC4R(yuv.From(), rgbx.View()), kPrimitiveOk);
    EXPECT_TRUE(rgbx.Matches(expectedRgbx));
    ASSERT_EQ(ippiYUV422ToRGB_8u_P3R(yuv.From(), planes.To()), kPrimitiveOk);
    planes.ExpectMatches(expectedPlanes, 0);
  });
}

TEST(Colour, EveryInstructionSetGivesTheSameBytes) {
  Bytes source(1001, 8, 3);
  const Bytes blank(1001, 8, 3);
  for (const auto& convert : {ippiRGBToYUV_8u_C3R, ippiYUVToRGB_8u_C3R, ippiRGBToYUV422_8u_C3C2R,
                              ippiYUV422ToRGB_8u_C2C3R}) {
    SCOPED_TRACE(convert.name);
    ExpectSameEverywhere([&] {
      Bytes result = blank;
      EXPECT_EQ(convert(source.View(), result.View()), kPrimitiveOk);
      return result;
    });
  }
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr TwistCoefficients kTwists[] = {
    {{{1.7f, -0.4f, -0.3f, 3.2f}, {0.5f, 0.5f, 0, 0}, {-0.1f, 0.3f, 0.9f, -20}}},
    {{{1e30f, 0, 0, 0}, {0, -1e30f, 0, 0}, {0, 0, 1, kNaN}}},
};

template <typename Sample>
TestImage<Sample> Twisted(TestImage<Sample> image, const TwistCoefficients& m) {
  image.ForEachPixel([&](int x, int y) {
    const float c0 = image(x, y, 0), c1 = image(x, y, 1), c2 = image(x, y, 2);
    for (int i = 0; i < 3; ++i) {
      const float sum = m[i][0] * c0 + m[i][1] * c1 + m[i][2] * c2 + m[i][3];
      image(x, y, i) = std::isnan(sum) ? 0 : Rounded<Sample>(sum);
    }
  });
  return image;
}

template <typename Sample>
void ExpectTwists(const TwistPrimitive<Sample>& twist, TestImage<Sample> image,
                  const TwistCoefficients& matrix) {
  const auto expected = Twisted(image, matrix);
  ASSERT_EQ(twist(image.View(), matrix), kPrimitiveOk);
  EXPECT_TRUE(image.Matches(expected)) << twist.name;
}

TEST(Colour, TwistSumsInFloatRoundsToEvenAndSaturates) {
  ForEachWidth([](int width) {
    for (const TwistCoefficients& matrix : kTwists) {
      ExpectTwists(ippiColorTwist32f_8u_C3IR, {width, kHeight, 3}, matrix);
      ExpectTwists(ippiColorTwist32f_8u_AC4IR, {width, kHeight, 4, 1}, matrix);
      ExpectTwists(ippiColorTwist32f_16u_C3IR, {width, kHeight, 3}, matrix);

      Bytes before(width, kHeight, 3), after = Twisted(before, matrix);
      Planes planes(width, width), expected = planes;
      planes.Take(before);
      expected.Take(after);
      ASSERT_EQ(ippiColorTwist32f_8u_IP3R(planes.To(), matrix), kPrimitiveOk);
      planes.ExpectMatches(expected, 0);
    }
  });
}

}  // namespace
}  // namespace qx::test
