/*
 * Searches an image for pixels that stand out from the mean of the window around them, and
 * replaces single pixels by the median of their neighbours. For a search the image is split into
 * blocks of lines; each block moves its own `LocalMeans` downwards, collects its finds privately
 * and appends them to the common result under a mutex. The public detectors differ only in the
 * test they pass to `Detect`, and the replacements only in how many rows they look at.
 */
#include "filters/correction/defect_kernels.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "imageproc/base/line_blocks.h"

namespace qx {
namespace {

// The first column or row of the window around `position`.
int GetLocalWindow(int position, int size, int radius) {
  // With radius 10 and size 100, position 3 gives 0, 50 gives 40 and 99 gives 80. The size must be
  // at least twice the radius, or the bounds of the clamp would cross.
  return std::clamp(position - radius, 0, size - 2 * radius);
}

// The window means of one line after the other, at a cost that does not depend on the radius. A
// window's side is even, so it holds equally many pixels of each position of a mosaic.
template <typename Sample>
class LocalMeans {
 public:
  // Adds up the whole first window, which each block of lines pays for once. A mean covers only
  // the pixels on the same mosaic position: with radius 10 that is 400 pixels at distance 1 and
  // 100 at distance 2.
  LocalMeans(ImageView<Sample> image, const DefectSearch& search, int firstLine)
      : image_(image),
        radius_(search.radius),
        distance_(search.distance),
        count_(4 * radius_ * radius_ / (distance_ * distance_)),
        top_(GetLocalWindow(firstLine, image.height, radius_)),
        columnSums_(static_cast<std::size_t>(distance_) * image.width),
        sumsLeftOf_(image.width + distance_) {
    for (int y = top_; y < top_ + 2 * radius_; ++y) AddRow(y, 1);
  }

  // Only downwards.
  void MoveTo(int y) {
    // Each step takes out the top row and adds the one below the window. Near the upper and lower
    // border the window stands still and nothing is added.
    for (; top_ < GetLocalWindow(y, image_.height, radius_); ++top_) {
      AddRow(top_, -1);
      AddRow(top_ + 2 * radius_, 1);
    }
    const std::uint32_t* sums = ColumnSumsOf(y);
    // Builds running sums over every `distance`-th column. The first `distance` entries stay 0, so
    // each chain of columns starts from nothing.
    for (int x = 0; x < image_.width; ++x) sumsLeftOf_[x + distance_] = sumsLeftOf_[x] + sums[x];
  }

  // Valid for the line of the last `MoveTo`. The difference of two running sums gives the window's
  // total: at distance 2 and radius 10, x = 3 has its window start at 0 and `first` at 1, so
  // entries 21 and 1 enclose the columns 1, 3 .. 19.
  int At(int x) const {
    const int left = GetLocalWindow(x, image_.width, radius_);
    const int first = left + (x - left) % distance_;
    return static_cast<int>((sumsLeftOf_[first + 2 * radius_] - sumsLeftOf_[first]) / count_);
  }

 private:
  std::uint32_t* ColumnSumsOf(int y) { return &columnSums_[y % distance_ * image_.width]; }

  void AddRow(int y, int sign) {
    std::uint32_t* sums = ColumnSumsOf(y);
    const Sample* row = image_.Row(y);
    // A negative product wraps when it is added to the unsigned sum, which subtracts the row
    // exactly.
    for (int x = 0; x < image_.width; ++x) sums[x] += sign * row[x];
  }

  const ImageView<Sample> image_;
  const int radius_;
  const int distance_;
  const std::uint32_t count_;
  int top_;
  std::vector<std::uint32_t> columnSums_;  // over the window's rows; in a mosaic even and odd apart
  std::vector<std::uint32_t> sumsLeftOf_;  // may wrap, which leaves their differences right
};

// The result does not depend on how the lines are shared out.
template <typename Sample, typename IsDefective>
std::vector<DefectivePixel> Detect(ImageView<Sample> image, const DefectSearch& search,
                                   const IsDefective& isDefective) {
  std::vector<DefectivePixel> all;
  // A window without pixels would make `At` divide by 0.
  if (search.radius == 0) return all;

  std::mutex allMutex;
  ForEachLineBlock(image.width, image.height, [&](LineRange lines) {
    LocalMeans<Sample> means(image, search, lines.first);
    std::vector<DefectivePixel> found;
    for (const int y : lines) {
      // Finds within a block are ordered by line and column, so once it has `maxCount` of them,
      // later ones cannot be among the first of the whole image.
      if (found.size() >= search.maxCount) break;
      means.MoveTo(y);
      for (int x = 0; x < image.width; ++x) {
        if (isDefective(image.Row(y)[x], means.At(x))) found.push_back({x, y});
      }
    }
    const std::lock_guard lock(allMutex);
    all.insert(all.end(), found.begin(), found.end());
  });
  // Blocks finish in any order; sorting before cutting makes the same pixels remain each time.
  std::ranges::sort(all);
  all.resize(std::min(all.size(), search.maxCount));
  return all;
}

// Looks `rowReach` rows up and down. The median of two values is their average.
template <typename Sample>
void ReplaceByMedian(ImageView<Sample> image, DefectivePixel pixel, int distance, int rowReach) {
  // Eight places suffice: a 3 x 3 neighbourhood without its centre. With a `rowReach` of 0 the
  // outer loop runs once and finds at most two.
  std::array<Sample, 8> sorted{};
  auto end = sorted.begin();
  for (int y = pixel.y - rowReach; y <= pixel.y + rowReach; y += distance) {
    for (int x = pixel.x - distance; x <= pixel.x + distance; x += distance) {
      const bool inside = x >= 0 && x < image.width && y >= 0 && y < image.height;
      if (!inside || DefectivePixel{x, y} == pixel) continue;
      auto place = end++;
      // Insertion sort: the new value moves forward until the one before it is not greater.
      for (*place = image.Row(y)[x]; place != sorted.begin() && place[-1] > *place; --place) {
        std::iter_swap(place - 1, place);
      }
    }
  }
  if (const auto count = end - sorted.begin(); count > 0) {
    // Eight values average the entries 3 and 4, while five take entry 2 twice. The sum is formed
    // as int, so two 16-bit samples cannot overflow it.
    image.Row(pixel.y)[pixel.x] = (sorted[(count - 1) / 2] + sorted[count / 2]) / 2;
  }
}

}  // namespace

template <typename Sample>
std::vector<DefectivePixel> DetectLeakyPixels(ImageView<Sample> image, const DefectSearch& search,
                                              int limit) {
  return Detect(image, search, [=](int value, int mean) { return value > mean + limit; });
}

template <typename Sample>
std::vector<DefectivePixel> DetectColdPixels(ImageView<Sample> image, const DefectSearch& search,
                                             int percent) {
  // The threshold is rounded down: for a mean of 101 and 15 per cent it is 85, so 84 is found and
  // 85 is not.
  return Detect(image, search,
                [=](int value, int mean) { return value < mean * (100 - percent) / 100; });
}

template <typename Sample>
void Replace3x1Average(ImageView<Sample> image, DefectivePixel pixel, int distance) {
  // A single row offers two neighbours, whose median is their average; at the image's edge the one
  // that is left is copied.
  ReplaceByMedian(image, pixel, distance, 0);
}

template <typename Sample>
void Replace3x3Median(ImageView<Sample> image, DefectivePixel pixel, int distance) {
  ReplaceByMedian(image, pixel, distance, distance);
}

using Pixels = std::vector<DefectivePixel>;
template Pixels DetectLeakyPixels(ImageView<std::uint8_t>, const DefectSearch&, int);
template Pixels DetectLeakyPixels(ImageView<std::uint16_t>, const DefectSearch&, int);
template Pixels DetectColdPixels(ImageView<std::uint8_t>, const DefectSearch&, int);
template Pixels DetectColdPixels(ImageView<std::uint16_t>, const DefectSearch&, int);
template void Replace3x1Average(ImageView<std::uint8_t>, DefectivePixel, int);
template void Replace3x1Average(ImageView<std::uint16_t>, DefectivePixel, int);
template void Replace3x3Median(ImageView<std::uint8_t>, DefectivePixel, int);
template void Replace3x3Median(ImageView<std::uint16_t>, DefectivePixel, int);

}  // namespace qx
