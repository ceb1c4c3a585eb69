// The step "SoftScaler": scales the image, or an area of it. It has no list of its own: its
// properties stand in "ImageDestination".
#pragma once

#include "filters/geometry/soft_scaler_filter.h"
#include "imageproc/steps/image_proc_func.h"

namespace qx {

class CSoftScalerFunc final : public FilterStep<CFltSoftScaler> {
 public:
  explicit CSoftScalerFunc(CDriver& owner);

  int Prepare(CProcHead& request) override;
  int QueryOutputFormatExecute(CProcHead& request) override;

 private:
  void ScalerModeChangedHandler(CComponentRef changed);
};

}  // namespace qx
