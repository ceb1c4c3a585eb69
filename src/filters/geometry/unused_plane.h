// The fourth plane of RGBx888Planar is no channel: filters that fill the three others clear it.
#pragma once

#include <cstring>

#include "driver/image/image_layout.h"

namespace qx {

inline void ClearUnusedPlane(CImageLayout2D& image) {
  if (image.Format() != ibpfRGBx888Planar) return;
  const int unusedPlane = image.GetChannelOffsetOf(3);
  std::memset(image.Data() + unusedPlane, 0, image.DataSize() - unusedPlane);
}

}  // namespace qx
