// The step "ColorTwist": an input correction, a free matrix with offsets and an output correction.
// Each change multiplies those that are on into the resulting matrix, which the filter applies.
#pragma once

#include "filters/colour/colour_twist_filter.h"
#include "imageproc/steps/image_proc_func.h"

namespace qx {

class CColorTwistFunc final : public FilterStep<CFltColorTwist> {
 public:
  explicit CColorTwistFunc(CDriver& owner);

  int Prepare(CProcHead& request) override;

 private:
  void ColorTwistFeatureChanged(CComponentRef changed);
  TwistMatrix InputMatrix(CComponentRef settings) const;
  TwistMatrix ResultingMatrix(CComponentRef settings) const;
};

}  // namespace qx
