/*
 * Checks defect detection and replacement on 16-bit mono images. Detection runs on noise and must
 * return exactly the list that a plain sum over each pixel's window gives, in row-by-row order.
 * Replacement runs on a small table of values, and the whole buffer is compared, so a write to
 * another pixel fails as well.
 */
#include "filters/correction/defect_kernels.h"

#include <gmock/gmock.h>

#include "fixtures/test_image.h"

namespace qx::test {
namespace {

ImageView<std::uint16_t> ViewOf(TestImage& image) {
  return Image::In(image.bytes.data(), image.format, image.width, image.height)
      .Plane<std::uint16_t>();
}

int WindowMean(ImageView<std::uint16_t> image, int x, int y, int radius, int distance) {
  // Near an edge the window is shifted inwards, not cut, so its side stays 2 * radius. With size
  // 21 and radius 10, positions 0 to 10 start at 0 and 11 to 20 start at 1. A size below 2 *
  // radius would let the window leave the image.
  const auto start = [&](int at, int size) {
    return at < radius ? 0 : at > size - radius ? size - 2 * radius : at - radius;
  };
  const int left = start(x, image.width);
  const int top = start(y, image.height);
  int sum = 0;
  int count = 0;
  for (int row = top; row < top + 2 * radius; ++row) {
    for (int column = left; column < left + 2 * radius; ++column) {
      // At distance 2 only pixels with the row and column parity of (x, y) count: radius * radius
      // of them.
      if (distance == 2 && ((row ^ y) & 1 || (column ^ x) & 1)) continue;
      sum += image.Row(row)[column];
      ++count;
    }
  }
  return sum / count;
}

TEST(DefectKernels, DetectionAgreesWithSummingEveryWindow) {
  for (const auto [width, height, radius] :
       {std::array{231, 163, 10}, {20, 21, 10}, {7, 9, 3}, {3, 2, 1}}) {
    TestImage noise = TestImage::Noise(ibpfMono16, width, height);
    const ImageView<std::uint16_t> image = ViewOf(noise);
    for (const int distance : {1, 2}) {
      std::vector<DefectivePixel> leaky;
      std::vector<DefectivePixel> cold;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const int mean = WindowMean(image, x, y, radius, distance);
          if (image.Row(y)[x] > mean + 255) leaky.push_back({x, y});
          // The 15 passed below means this 85 percent, in whole numbers: a mean of 1001 gives 850,
          // so 849 is cold and 850 is not.
          if (image.Row(y)[x] < mean * 85 / 100) cold.push_back({x, y});
        }
      }
      SCOPED_TRACE(testing::Message() << width << " x " << height << ", distance " << distance);
      EXPECT_TRUE(DetectLeakyPixels(image, {radius, distance, SIZE_MAX}, 255) == leaky);
      EXPECT_TRUE(DetectColdPixels(image, {radius, distance, SIZE_MAX}, 15) == cold);
      // With a limit of 1024 the first hits in scan order are kept.
      cold.resize(std::min<std::size_t>(cold.size(), 1024));
      EXPECT_TRUE(DetectColdPixels(image, {radius, distance, 1024}, 15) == cold);
    }
  }
}

TEST(DefectKernels, RadiusZeroDetectsNothing) {
  TestImage line = TestImage::Noise(ibpfMono16, 40, 1);
  // A window of radius 0 holds no pixels, so WindowMean would divide by zero; the expected result
  // is stated directly.
  EXPECT_THAT(DetectLeakyPixels(ViewOf(line), {0, 1, 1024}, 0), testing::IsEmpty());
}

TEST(DefectKernels, ReplacementUsesTheNeighboursInsideTheImage) {
  constexpr int kValues[3][3] = {{60001, 20, 65534}, {7, 99, 2}, {90, 10, 33}};
  // The average takes the left and right neighbours, the median all eight; those outside the image
  // drop out. An even count gives the mean of the middle two, cut: (20 + 33) / 2 is 26. With no
  // neighbour left the pixel keeps its value.
  constexpr struct {
    int width, height, distance;
    DefectivePixel pixel;
    int average, median;
  } kCases[] = {
      {3, 3, 1, {1, 1}, 4, 26},      // 2 7 10 [20 33] 90 60001 65534
      {3, 3, 1, {0, 0}, 20, 20},     // 7 [20] 99
      {3, 3, 1, {1, 0}, 62767, 99},  // 2 7 [99] 60001 65534
      {3, 3, 1, {2, 1}, 99, 33},     // 10 20 [33] 99 65534
      {3, 3, 1, {2, 2}, 10, 10},     // 2 [10] 99
      {3, 3, 2, {0, 2}, 33, 60001},  // 33 [60001] 65534
      {3, 3, 2, {1, 0}, 20, 10},     // only the one below
      {3, 3, 2, {1, 1}, 99, 99},     // none
      {1, 1, 1, {0, 0}, 60001, 60001},
  };
  for (const auto& [width, height, distance, pixel, average, median] : kCases) {
    for (const auto& [replace, value] : {std::pair{&Replace3x1Average<std::uint16_t>, average},
                                         std::pair{&Replace3x3Median<std::uint16_t>, median}}) {
      TestImage image =
          TestImage::Mono(ibpfMono16, width, height, [&](int x, int y) { return kValues[y][x]; });
      TestImage expected = image;
      expected.Set(pixel.x, pixel.y, 0, value);
      replace(ViewOf(image), pixel, distance);
      EXPECT_EQ(image.bytes, expected.bytes) << pixel.x << ", " << pixel.y << " by " << distance;
    }
  }
}

}  // namespace
}  // namespace qx::test
