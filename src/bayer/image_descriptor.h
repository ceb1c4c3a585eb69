// The images of the demosaicing engine: a first pixel, a pitch, a size and the pixel geometry.
#pragma once

#include <cstdint>
#include <memory>

#include "qx/image_view.h"

namespace qx {

class CImageLayout2D;

struct TIMAGE {
  std::uint8_t* data = nullptr;
  std::ptrdiff_t pitch = 0;
  int width = 0;
  int height = 0;
  int bytesPerPixel = 0;  // from one pixel of a line to the next
  int bitsPerPixel = 0;   // significant bits of all channels
  int channelCount = 0;

  int BitsPerChannel() const { return bitsPerPixel / channelCount; }

  template <typename Sample>
  ImageView<Sample> View() const {
    return {reinterpret_cast<Sample*>(data), pitch, width, height};
  }
};

// A descriptor that owns its pixels or borrows them.
class CImage : public TIMAGE {
 public:
  // Owns uninitialised lines without gaps.
  CImage(int width, int height, int bitsPerPixel, int bytesPerPixel, int channelCount);

  // Borrows the layout's memory; the data is null if it has none.
  explicit CImage(const CImageLayout2D& layout);

 private:
  std::unique_ptr<std::uint8_t[]> ownData_;
};

}  // namespace qx
