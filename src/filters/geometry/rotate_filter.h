// Rotates an image about its centre into the bounding box of the result, by nearest neighbour.
// What no input pixel reaches is 0.
#pragma once

#include "imageproc/base/filter_base.h"

namespace qx {

class CFltRotate final : public CFltBase {
 public:
  CFltRotate();

  // In degrees, counterclockwise.
  void SetAngle(double angle) { angle_ = angle; }

  RegionSize GetOutputDimension(const CImageLayout2D& input) const;
  bool RequiresOutputBuffer() const override { return IsActive(); }

 private:
  CImageLayout2D& DoExecute(CDriver& driver, CProcHead& request, CImageLayout2D& input) override;

  double angle_ = 0;
};

}  // namespace qx
