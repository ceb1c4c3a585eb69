/*
 * Describes images in memory of their own or in that of a layout.
 */
#include "bayer/image_descriptor.h"

#include "driver/image/image_layout.h"

namespace qx {

CImage::CImage(int width, int height, int bitsPerPixel, int bytesPerPixel, int channelCount)
    : TIMAGE{.pitch = std::ptrdiff_t{width} * bytesPerPixel,
             .width = width,
             .height = height,
             .bytesPerPixel = bytesPerPixel,
             .bitsPerPixel = bitsPerPixel,
             .channelCount = channelCount},
      ownData_(std::make_unique_for_overwrite<std::uint8_t[]>(pitch * height)) {
  // The base is initialised before ownData_, so the pointer can be set only here.
  data = ownData_.get();
}

// Nothing is owned here, so the layout's memory must outlive the descriptor. Three channels of 10
// bits give 30 bits per pixel, whatever padding their samples have.
CImage::CImage(const CImageLayout2D& layout)
    : TIMAGE{.data = layout.Data(),
             .pitch = layout.LinePitch(),
             .width = layout.Width(),
             .height = layout.Height(),
             .bytesPerPixel = layout.Info().pixelPitch[0],
             .bitsPerPixel = layout.Info().bitDepth * layout.ChannelCount(),
             .channelCount = layout.ChannelCount()} {}

}  // namespace qx
