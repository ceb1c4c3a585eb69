// Flips an image top-down, left-right or both, as a whole or channel by channel. It works in place,
// except on YUV411_UYYVYY_Packed.
#pragma once

#include "filters/channels/mirror_kernels.h"
#include "imageproc/base/filter_base.h"

namespace qx {

class CFltMirror final : public CFltBase {
 public:
  // `scratch` is shared by all filters of a step, of which one runs at a time.
  explicit CFltMirror(CImageLayout2D& scratch);

  // A mono image takes the first.
  void SetModes(const MirrorModes& modes) { modes_ = modes; }

  bool RequiresOutputBuffer() const override {
    return IsActive() && OutputFormat() == ibpfYUV411_UYYVYY_Packed;
  }

 private:
  CImageLayout2D& DoExecute(CDriver& driver, CProcHead& request, CImageLayout2D& input) override;
  CImageLayout2D& MirrorIntoOutput(CDriver& driver, CProcHead& request, CImageLayout2D& input);
  bool CanMirrorGlobally(const CImageLayout2D& input) const;

  CImageLayout2D& scratch_;
  MirrorModes modes_{};
};

}  // namespace qx
