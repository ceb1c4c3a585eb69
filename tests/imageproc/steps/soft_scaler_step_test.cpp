/*
 * Scales images to a target size and compares them with a nearest neighbour reference, with
 * calculated filter weights or with a second run of the chain. The fixture switches the scaler on,
 * and each test then sets target, region and interpolation through the same property path. Picked
 * is the reference for whatever must come out as plain selected pixels. The remaining tests cover
 * the layout query, the place of the scaler among its neighbours, failure and the visibility of
 * settings.
 */
#include <array>
#include <limits>

#include "filters/geometry/soft_scaler_filter.h"
#include "fixtures/step_test.h"

namespace qx::test {
namespace {

class SoftScaler : public StepTest {
 protected:
  void SetUp() override { SetScaler("ScalerMode", "On"); }

  void SetScaler(const std::string& path, const std::string& value) {
    Set("ImageDestination/" + path, value);
  }
  void SetTarget(int width, int height) {
    SetScaler("ImageWidth", std::to_string(width));
    SetScaler("ImageHeight", std::to_string(height));
  }
  // Switches the region on as well; it stays on for later images until a test turns it off.
  void SetAoi(const ScalerAoi& aoi) {
    SetScaler("ScalerAoiEnable", "On");
    SetScaler("ScalerAoi/X", std::to_string(aoi.x));
    SetScaler("ScalerAoi/Y", std::to_string(aoi.y));
    SetScaler("ScalerAoi/W", std::to_string(aoi.width));
    SetScaler("ScalerAoi/H", std::to_string(aoi.height));
  }
};

// Maps the centre of an output pixel back to the input and rounds down. From 50 to 255 pixels,
// index 0 gives 50 / 510 = 0 and index 254 gives 25450 / 510 = 49, so the result stays below
// `from`. The product must fit an int.
int Nearest(int index, int from, int to) { return (2 * index + 1) * from / (2 * to); }

// The region must lie inside the input, since it is not cut here.
TestImage Picked(const TestImage& input, const ScalerAoi& region, int width, int height) {
  TestImage picked(input.format, width, height);
  picked.attributes = input.attributes;
  // A planar format with a fourth plane has just three planes filled; the fourth keeps what a new
  // TestImage holds. Packed pixels are copied whole, their fourth sample included.
  const int samples = input.Info().HasColourPlanes() ? 3 : input.SamplesPerPixel();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int i = 0; i < samples; ++i) {
        picked.Set(x, y, i,
                   input.At(region.x + Nearest(x, region.width, width),
                            region.y + Nearest(y, region.height, height), i));
      }
    }
  }
  return picked;
}

TEST_F(SoftScaler, NearestNeighbourTakesTheAoiOfEveryLayout) {
  // Enlarges 50 x 21 by factors that are not whole, so a different rounding rule in the scaler
  // would show.
  SetTarget(255, 131);
  SetAoi({7, 3, 50, 21});
  for (const auto format :
       {ibpfMono8, ibpfMono12, ibpfBGR888Packed, ibpfRGB161616Packed, ibpfRGBx888Packed,
        ibpfRGB888Planar, ibpfRGBx888Planar, ibpfYUV444_UYVPacked, ibpfYUV444_10Packed}) {
    TestImage input = TestImage::Noise(format, 61, 30);
    input.attributes[kAttrOffsetX] = 12;
    EXPECT_TRUE(Process(input) == Picked(input, {7, 3, 50, 21}, 255, 131)) << input.Info().name;
  }
}

// A region reaching over the edge is shortened, but to no less than 4 pixels, for which its start
// moves back: X 37 in 40 columns becomes 36 with width 4, and Y 500 in 30 lines becomes 26. An
// image smaller than 4 gives its whole length, as the 3 columns and the single line show.
TEST_F(SoftScaler, AoiIsCutToTheImage) {
  SetTarget(64, 48);
  const struct {
    int width;
    int height;
    ScalerAoi aoi;
    ScalerAoi region;
  } cases[] = {{40, 30, {30, 20, 20, 20}, {30, 20, 10, 10}},
               {40, 30, {37, 500, 20, 20}, {36, 26, 4, 4}},
               {3, 30, {2, 5, 4, 8}, {0, 5, 3, 8}},
               {40, 1, {2, 5, 4, 8}, {2, 0, 4, 1}}};
  for (const auto& [width, height, aoi, region] : cases) {
    SetAoi(aoi);
    const TestImage input = TestImage::Noise(ibpfMono8, width, height);
    EXPECT_TRUE(Process(input) == Picked(input, region, 64, 48)) << aoi.x << " " << width;
  }
  // The region values written last are still stored, but must no longer count.
  SetScaler("ScalerAoiEnable", "Off");
  const TestImage input = TestImage::Noise(ibpfMono8, 200, 100);
  EXPECT_TRUE(Process(input) == Picked(input, {0, 0, 200, 100}, 64, 48));
}

TEST_F(SoftScaler, InterpolationModeDecidesHowFarAPointSpreads) {
  // Doubling samples at distances 0.25, 0.75, 1.25 and 1.75 from the point. The weights there, in
  // 128ths; the cubic filter has B = C = 1.
  const std::pair<const char*, std::array<double, 4>> modes[] = {
      {"NearestNeighbor", {128, 0, 0, 0}},
      {"Linear", {96, 32, 0, 0}},
      {"Cubic", {84.33, 58.33, -9.00, -5.67}}};
  // Raises the image enough for the negative cubic weights: 50 - 9 = 41 stays above zero.
  constexpr int kBackground = 50;
  SetTarget(64, 48);
  for (const auto& [mode, weights] : modes) {
    SetScaler("ScalerInterpolationMode", mode);
    for (const auto format :
         {ibpfMono8, ibpfMono16, ibpfRGB888Packed, ibpfRGBx888Packed, ibpfRGB101010Packed}) {
      TestImage input(format, 32, 8);
      const int last = input.SamplesPerPixel() - 1;
      for (int y = 0; y < 8; ++y) {
        // One bright column, 128 above the background, so the output minus the background reads
        // directly as a weight in 128ths. Lines are all alike, which keeps vertical scaling out of
        // the result. Just the last sample carries the pattern, which tests the fourth one of RGBx
        // too.
        for (int x = 0; x < 32; ++x) input.Set(x, y, last, kBackground + (x == 10 ? 128 : 0));
      }
      const TestImage output = Process(input);
      for (int i = 0; i < 4; ++i) {
        // Output column 21 has its centre at 21.5 / 2 = 10.75 in the input, 0.25 from the centre
        // of column 10 at 10.5. Columns 22 to 24 follow in steps of 0.5. The tolerance of 1 allows
        // for rounding.
        EXPECT_NEAR(output.At(21 + i, 20, last), kBackground + weights[i], 1)
            << mode << " " << input.Info().name << " " << i;
      }
    }
  }
}

TEST_F(SoftScaler, YUV422TakesItsAoiFromAWholePairAndKeepsItsByteOrder) {
  // At its own size the region comes out as it is. Its odd width ends in half a pair.
  SetTarget(257, 140);
  // X is odd and would start in the middle of a pair, so the expected region begins at 4;
  // otherwise U and V would change places.
  SetAoi({5, 2, 257, 140});
  for (const char* mode : {"NearestNeighbor", "Cubic"}) {
    SetScaler("ScalerInterpolationMode", mode);
    for (const auto format : {ibpfYUV422Packed, ibpfYUV422_UYVYPacked}) {
      const TestImage input = TestImage::Noise(format, 270, 150);
      EXPECT_TRUE(Process(input) == Picked(input, {4, 2, 257, 140}, 257, 140)) << mode << format;
    }
  }
}

TEST_F(SoftScaler, UYVYIsScaledLikeYUYV) {
  // Exchanges the two bytes of each pixel, turning Y U Y V into U Y V Y. The size in bytes must be
  // even.
  const auto swapped = [](TestImage image) {
    for (std::size_t i = 0; i < image.bytes.size(); i += 2) {
      std::swap(image.bytes[i], image.bytes[i + 1]);
    }
    image.format = ibpfYUV422_UYVYPacked;
    return image;
  };
  SetScaler("ScalerInterpolationMode", "Linear");
  SetTarget(65, 48);
  // Covers a single pixel, enlarging from an odd width and reducing from an even one.
  for (const int width : {1, 33, 90}) {
    const TestImage input = TestImage::Noise(ibpfYUV422Packed, width, 9);
    EXPECT_TRUE(Process(swapped(input)) == swapped(Process(input))) << width;
  }
}

// The query and the processed image must agree on format, size and number of bytes, whether the
// scaler runs or not.
TEST_F(SoftScaler, OutputAndLayoutQueryGoByTheImageThatArrives) {
  const auto expectLayout = [&](const TestImage& input, const TestImage& expected) {
    for (const TestImage& image : {QueryLayout(input), Process(input)}) {
      EXPECT_EQ(
          std::tuple(image.format, image.width, image.height, image.bytes.size()),
          std::tuple(expected.format, expected.width, expected.height, expected.bytes.size()));
    }
  };
  SetTarget(320, 240);
  expectLayout({ibpfYUV422Planar, 640, 480}, {ibpfYUV422Planar, 640, 480});
  EXPECT_EQ(StepResult("SoftScaler"), "Failed");
  Set("FormatReinterpreter/FormatReinterpreterEnable", "On");
  // The reinterpreter makes RGB of the mono image before the scaler sees it, so the output is RGB
  // at the target size.
  expectLayout({ibpfMono8, 1000, 480}, {ibpfRGB888Packed, 320, 240});
  Set("Rotation/RotationEnable", "On");
  // The quarter turn comes after scaling: 320 x 240 leaves as 240 x 320. Turning first would still
  // end at 320 x 240.
  expectLayout({ibpfMono8, 1000, 480}, {ibpfRGB888Packed, 240, 320});
}

TEST_F(SoftScaler, TargetTooLargeForABufferLeavesTheImageAlone) {
  // The width alone fills an int, so a size in bytes calculated in int would overflow.
  SetTarget(std::numeric_limits<int>::max(), 48);
  const TestImage input = TestImage::Noise(ibpfYUV422_UYVYPacked, 8, 8);
  EXPECT_TRUE(Process(input) == input);
  EXPECT_EQ(StepResult("SoftScaler"), "Failed");
}

// The region values depend on two switches. Turning the scaler off hides them although the region
// is still enabled.
TEST_F(SoftScaler, PropertiesShowOnlyWhileTheyCount) {
  const auto hidden = [&](const std::string& path) {
    return Find("ImageDestination/" + path).IsHidden();
  };
  EXPECT_FALSE(hidden("ScalerAoiEnable"));
  EXPECT_TRUE(hidden("ScalerAoi"));
  SetScaler("ScalerAoiEnable", "On");
  EXPECT_FALSE(hidden("ScalerAoi/W"));
  SetScaler("ScalerMode", "Off");
  for (const char* path :
       {"ScalerInterpolationMode", "ScalerAoiEnable", "ScalerAoi/W", "ImageWidth", "ImageHeight"}) {
    EXPECT_TRUE(hidden(path)) << path;
  }
  EXPECT_EQ(Process(TestImage(ibpfMono8, 8, 8)).width, 8);
}

}  // namespace
}  // namespace qx::test
