// The step "TapSort": puts the pixels of a camera with several taps into image order. Only the
// chain of a CameraLink board has it; the board names the geometry while the request is prepared.
#pragma once

#include "filters/geometry/tap_sort_filter.h"
#include "imageproc/steps/image_proc_func.h"

namespace qx {

class CTapSortFunc final : public FilterStep<CFltTapSort> {
 public:
  explicit CTapSortFunc(CDriver& owner);

  int Prepare(CProcHead& request) override;
  int QueryOutputFormatExecute(CProcHead& request) override;

 private:
  bool NeedsSorting(int xGeometry, int yGeometry) const;
};

}  // namespace qx
