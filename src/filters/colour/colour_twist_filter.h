// Applies one affine colour transformation to every pixel of an RGB image, in place. A mono image
// passes unchanged.
#pragma once

#include <array>

#include "imageproc/base/filter_base.h"

namespace qx {

// Rows and the first three columns are red, green, blue; the fourth column is added.
using TwistMatrix = std::array<std::array<double, 4>, 3>;

class CFltColorTwist final : public CFltBase {
 public:
  CFltColorTwist();

  void SetMatrix(const TwistMatrix& matrix) { matrix_ = matrix; }
  bool RequiresOutputBuffer() const override { return false; }

 private:
  CImageLayout2D& DoExecute(CDriver& driver, CProcHead& request, CImageLayout2D& input) override;

  TwistMatrix matrix_{};
};

}  // namespace qx
