// What all correction filters ask about the grey image or mosaic that a sensor delivered.
#pragma once

#include <cstdint>

#include "driver/image/image_layout.h"

namespace qx {

inline int GetLayoutOffsetX(const CImageLayout2D& layout) {
  return layout.GetAttribute(kAttrOffsetX).value_or(0);
}

inline int GetLayoutOffsetY(const CImageLayout2D& layout) {
  return layout.GetAttribute(kAttrOffsetY).value_or(0);
}

inline int ReadLayoutAttribute5(const CImageLayout2D& layout) {
  return layout.GetAttribute(kAttrLineForm).value_or(0);
}

inline bool IsLineForm(const CImageLayout2D& layout) { return ReadLayoutAttribute5(layout) == 1; }

inline bool IsMosaic(const CImageLayout2D& layout) { return layout.HasAttribute(kAttrBayerParity); }

// Calls `body` with the view of the image's samples. False if they have neither 8 nor 16 bits.
template <typename Body>
[[nodiscard]] bool VisitSamples(const CImageLayout2D& layout, const Body& body) {
  switch (layout.Info().bytesPerPixel) {
    case 1:
      body(layout.Pixels().Plane<std::uint8_t>());
      return true;
    case 2:
      body(layout.Pixels().Plane<std::uint16_t>());
      return true;
    default:
      return false;
  }
}

}  // namespace qx
