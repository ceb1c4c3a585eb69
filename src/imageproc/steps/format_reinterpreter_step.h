// The step "FormatReinterpreter": declares a wide mono image to be packed RGB.
#pragma once

#include "formatconvert/format_reinterpreter_filter.h"
#include "imageproc/steps/image_proc_func.h"

namespace qx {

class CFormatReinterpreterFunc final : public FilterStep<CFltFormatReinterpreter> {
 public:
  explicit CFormatReinterpreterFunc(CDriver& owner);

  int Prepare(CProcHead& request) override;
  int QueryOutputFormatExecute(CProcHead& request) override;

 private:
  void PropertyChanged(CComponentRef changed);
};

}  // namespace qx
