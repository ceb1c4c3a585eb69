// The step "Rotation": turns the image by any angle.
#pragma once

#include "filters/geometry/rotate_filter.h"
#include "imageproc/steps/image_proc_func.h"

namespace qx {

class CImageRotateFunc final : public FilterStep<CFltRotate> {
 public:
  explicit CImageRotateFunc(CDriver& owner);

  int Prepare(CProcHead& request) override;
  int QueryOutputFormatExecute(CProcHead& request) override;

 private:
  void PropertyChanged(CComponentRef changed);
};

}  // namespace qx
