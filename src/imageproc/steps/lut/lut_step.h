// The step "LUTOperations": a look-up table per channel, given as a gamma curve, as pairs to
// interpolate between, or value by value. The handlers only adjust the properties: the cache sees
// for itself when a table is out of date.
#pragma once

#include "filters/tone/lut_filter.h"
#include "imageproc/steps/image_proc_func.h"
#include "imageproc/steps/lut/lut_cache.h"

namespace qx {

class CImageProcFuncLUT final : public FilterStep<CFltLUT> {
 public:
  explicit CImageProcFuncLUT(CDriver& owner);

  int Prepare(CProcHead& request) override;

 private:
  void PropertyChanged(CComponentRef changed);
  void GammaModeChanged(CComponentRef changed);
  void InterpolationValueCountChanged(CComponentRef changed);
  int FileImport(CalledMethod method);

  LutCache cache_;
};

}  // namespace qx
