/*
 * Reorders YUV images, converts 8-bit ones to RGB and splits packed 4:2:2 into planes, mostly with
 * one call to an image primitive. The colour primitives write red first, which is the order of
 * BGR888Packed and of the RGB planes, so RGB888Packed results get a second pass that swaps the
 * destination in place.
 */
#include "formatconvert/routines/yuv_routines.h"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "formatconvert/routines/plane_views.h"
#include "formatconvert/routines/routine_errors.h"
#include "primitives/colour.h"
#include "primitives/copy.h"

namespace qx {
namespace {

using std::uint16_t;
using std::uint8_t;

// Exchanges the two samples of each pixel from column `firstPixel` on.
template <typename Sample>
void FlipPixels(ImageView<Sample> image, int firstPixel) {
  for (int y = 0; y < image.height; ++y) {
    Sample* line = image.Row(y);
    for (std::ptrdiff_t x = firstPixel; x < image.width; ++x) {
      std::swap(line[2 * x], line[2 * x + 1]);
    }
  }
}

}  // namespace

void YUV422PackedFormatFlip(const Image& image, TImageBufferPixelFormat) {
  RequireData(__func__, image, image);
  // The in-place primitive below works on bytes, so deeper samples are exchanged pixel by pixel.
  if (image.Info().bitDepth > 8) return FlipPixels(image.Plane<uint16_t>(), 0);

  // Two pixels count as one four-sample pixel here, so that Y U Y V becomes U Y V Y. A width of 5
  // gives 2 pairs and leaves column 4 to FlipPixels.
  ImageView<uint8_t> pairs = image.Plane();
  pairs.width /= 2;
  // A line of one pixel has no pair, and an empty region would make the primitive report an error,
  // which Call raises.
  if (pairs.width > 0) Call(__func__, ippiSwapChannels_8u_C4IR, pairs, {1, 0, 3, 2});
  FlipPixels(image.Plane(), 2 * pairs.width);
}

void ReorderYUV444Packed(const Image& image, TImageBufferPixelFormat) {
  Call(__func__, ippiSwapChannels_8u_C3IR, image.Plane(), kChromaFirst);
}

void ReorderYUV444_10Packed(const Image& source, const Image& destination) {
  Call(__func__, ippiSwapChannels_16u_C3R, source.Plane<uint16_t>(), destination.Plane<uint16_t>(),
       kChromaFirst);
}

void YUV422PackedToMono(const Image& source, const Image& destination) {
  RequireData(__func__, source, destination);
  // Luminance lands in plane 0, the mono image itself. Planes 1 and 2 need memory too, and
  // RequireData looks only at plane 0.
  Call(__func__, ippiYCbCr422_8u_C2P3R, source.Plane(), DestinationPlanes(destination));
}

void YUV422PackedToBGR888Packed(const Image& source, const Image& destination) {
  Call(__func__, ippiYUV422ToRGB_8u_C2C3R, source.Plane(), destination.Plane());
}

void YUV422PackedToRGB888Packed(const Image& source, const Image& destination) {
  Call(__func__, ippiYUV422ToRGB_8u_C2C3R, source.Plane(), destination.Plane());
  Call(__func__, ippiSwapChannels_8u_C3IR, destination.Plane(), kBlueFirst);
}

void YUV422PlanarToBGR888Packed(const Image& source, const Image& destination) {
  Call(__func__, ippiYUV422ToRGB_8u_P3C3R, SourcePlanes(source), destination.Plane());
}

void YUV422PlanarToRGB888Packed(const Image& source, const Image& destination) {
  Call(__func__, ippiYUV422ToRGB_8u_P3C3R, SourcePlanes(source), destination.Plane());
  Call(__func__, ippiSwapChannels_8u_C3IR, destination.Plane(), kBlueFirst);
}

void YUV444PackedToBGR888Packed(const Image& source, const Image& destination) {
  Call(__func__, ippiYUVToRGB_8u_C3R, source.Plane(), destination.Plane());
}

void YUV422PlanarToRGBx888Packed(const Image& source, const Image& destination) {
  Call(__func__, ippiYUV422ToRGB_8u_P3AC4R, SourcePlanes(source), destination.Plane());
}

void YUV422PlanarToRGBx888Planar(const Image& source, const Image& destination) {
  Call(__func__, ippiYUV422ToRGB_8u_P3R, SourcePlanes(source), DestinationPlanes(destination));
}

}  // namespace qx
