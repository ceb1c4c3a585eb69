// Moves the pixels of a camera with several taps from the order of their arrival to their places in
// the image. A pixel that no tap reaches keeps the input's value.
#pragma once

#include <cstdint>
#include <vector>

#include "imageproc/base/filter_base.h"
#include "qx/tap_geometry.h"

namespace qx {

class CFltTapSort final : public CFltBase {
 public:
  CFltTapSort();

  // The codes of the two geometries. Working in place needs every line to sort into itself, so the
  // wish for it counts only where one line is read at a time.
  void SetGeometry(int xGeometry, int yGeometry, bool preferInPlace) {
    xGeometry_ = xGeometry;
    yGeometry_ = yGeometry;
    inPlace_ = preferInPlace && !ReadsTwoLinesAtOnce(yGeometry);
  }

  bool RequiresOutputBuffer() const override { return IsActive() && !inPlace_; }

 private:
  CImageLayout2D& DoExecute(CDriver& driver, CProcHead& request, CImageLayout2D& input) override;

  int xGeometry_ = kTaps1X;
  int yGeometry_ = kTaps1Y;
  bool inPlace_ = false;
  std::vector<std::uint8_t> lineBuffers_;  // in place: one line for each parallel block
};

}  // namespace qx
