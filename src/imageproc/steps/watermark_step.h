// The step "WatermarkGenerator": draws a cross-hair into the image.
#pragma once

#include "filters/colour/watermark_filter.h"
#include "imageproc/steps/image_proc_func.h"

namespace qx {

class CImageProcFuncWatermark final : public FilterStep<CFltWatermark> {
 public:
  explicit CImageProcFuncWatermark(CDriver& owner);

  int Prepare(CProcHead& request) override;

 private:
  void PropertyChanged(CComponentRef changed);
};

}  // namespace qx
