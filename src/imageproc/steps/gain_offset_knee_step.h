// The step "GainOffsetKnee": a master offset, and a gain and an offset per channel.
#pragma once

#include "filters/tone/gain_offset_knee_filter.h"
#include "imageproc/steps/image_proc_func.h"

namespace qx {

class CImageProcFuncGainOffsetKnee final : public FilterStep<CFltGainOffsetKnee> {
 public:
  explicit CImageProcFuncGainOffsetKnee(CDriver& owner);

  int Prepare(CProcHead& request) override;

 private:
  void PropertyChanged(CComponentRef changed);
};

}  // namespace qx
