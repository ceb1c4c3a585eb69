// Finds and hides defective pixels, in image coordinates. `distance` is that from a pixel to the
// next one that it is compared with: 1, or 2 to stay on its position of a mosaic's 2 x 2 cell.
#pragma once

#include <cstdint>
#include <vector>

#include "filters/correction/defective_pixel.h"
#include "qx/image_view.h"

namespace qx {

// Each pixel is compared with the mean of the square of 2 x `radius` around it, itself included.
// The square is shifted inwards at the borders, and must fit into the image.
struct DefectSearch {
  int radius;
  int distance;
  std::size_t maxCount;  // only the first so many are wanted, by line and column
};

// Pixels above mean + `limit`. A radius of 0 finds none.
template <typename Sample>
std::vector<DefectivePixel> DetectLeakyPixels(ImageView<Sample> image, const DefectSearch& search,
                                              int limit);

// Pixels more than `percent` below the mean.
template <typename Sample>
std::vector<DefectivePixel> DetectColdPixels(ImageView<Sample> image, const DefectSearch& search,
                                             int percent);

// These use the neighbours that lie inside the image; a pixel without any stays.
template <typename Sample>
void Replace3x1Average(ImageView<Sample> image, DefectivePixel pixel, int distance);
template <typename Sample>
void Replace3x3Median(ImageView<Sample> image, DefectivePixel pixel, int distance);

}  // namespace qx
