// The step "LUTOperations": a look-up table per channel, given as a gamma curve, as pairs to
// interpolate between, or value by value. The change handlers adjust the properties and mark what
// the change puts out of date in the cache; preparing a request takes the tables from there.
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
  void GammaValueChanged(CComponentRef changed);
  void GammaModeChanged(CComponentRef changed);
  void InterpolationModeChanged(CComponentRef changed);
  void InterpolationValuesChanged(CComponentRef changed);
  void InterpolationValueCountChanged(CComponentRef changed);
  int FileImport(CalledMethod method);

  LutCache cache_;
};

}  // namespace qx
