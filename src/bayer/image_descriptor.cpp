#include "bayer/image_descriptor.h"

namespace qx {

CImage::CImage(int width, int height, int bitsPerPixel, int bytesPerPixel, int channelCount)
    : TIMAGE{.pitch = std::ptrdiff_t{width} * bytesPerPixel,
             .width = width,
             .height = height,
             .bytesPerPixel = bytesPerPixel,
             .bitsPerPixel = bitsPerPixel,
             .channelCount = channelCount},
      ownData_(std::make_unique_for_overwrite<std::uint8_t[]>(pitch * height)) {
  data = ownData_.get();
}

CImage::CImage(const Image& image)
    : TIMAGE{.data = image.planes[0],
             .pitch = image.pitches[0],
             .width = image.width,
             .height = image.height,
             .bytesPerPixel = image.Info().pixelPitch[0],
             .bitsPerPixel = image.Info().bitDepth * image.Info().ChannelCount(),
             .channelCount = image.Info().ChannelCount()} {}

}  // namespace qx
