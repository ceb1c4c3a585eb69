// Resizes images of every layout that the scaler accepts, in parallel. It keeps its coefficients,
// so a stream of equal frames calculates and allocates them once.
#pragma once

#include "primitives/resize.h"
#include "qx/image.h"

namespace qx {

class FltSoftScalerImpl {
 public:
  // Both have the same format. A U Y V Y source is left in the order Y U Y V.
  void Resize(const Image& source, const Image& destination, InterpolationType interpolation);

 private:
  ResizeSpec spec_;
};

}  // namespace qx
