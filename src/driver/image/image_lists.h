// The templates of the lists that describe an image to the application, and the positions in them.
#pragma once

#include "runtime/property/component_ref.h"

namespace qx {

// In "ImageBuffer", of which every request's "Image" is a copy.
namespace image_entry {
enum : EntryIndex {
  kMemoryMode,
  kData,
  kSize,
  kFooter,
  kFooterSize,
  kWidthTotal,
  kHeightTotal,
  kWidth,
  kHeight,
  kOffsetX,
  kOffsetY,
  kPixelFormat,
  kBytesPerPixel,
  kBayerMosaicParity,
  kChannelCount,
  kChannelDesc,
  kPixelPitch,
  kLinePitch,
  kChannelBitDepth,
  kChannelOffset,
};
}

namespace buffer_part_entry {
enum : EntryIndex {
  kAddress,
  kDataSize,
  kDataType,
  kPixelFormat,
  kWidth,
  kHeight,
  kOffsetX,
  kOffsetY,
  kPaddingX,
  kBytesPerPixel,
  kBayerMosaicParity,
  kChannelCount,
  kChannelDesc,
  kPixelPitch,
  kLinePitch,
  kChannelBitDepth,
  kChannelOffset,
  kSourceID,
};
}

enum class MemoryMode { kAuto, kUser };

// Each creates its template at the next free position of `parent`.
CComponentRef CreateImageBufferList(CComponentRef parent);
CComponentRef CreateBufferPartList(CComponentRef parent);

CComponentRef CreatePixelFormatProperty(CComponentRef list, EntryIndex index);

}  // namespace qx
