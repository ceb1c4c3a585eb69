// The step "Mirror": flips the image, or each of its channels by itself.
#pragma once

#include "filters/channels/mirror_filter.h"
#include "imageproc/steps/image_proc_func.h"

namespace qx {

class CImageProcFuncMirror final : public FilterStep<CFltMirror> {
 public:
  explicit CImageProcFuncMirror(CDriver& owner);

  int Prepare(CProcHead& request) override;
  void Close() override { workingLayout_.ReleaseBuffer(); }

 private:
  static MirrorModes ReadModes(const CProcHead& request);
  void MirrorOperationModeChanged(CComponentRef changed);

  CImageLayout2D workingLayout_;  // the filters' scratch plane; used under the chain lock
};

}  // namespace qx
