// Sharpens the grey or RGBx image that demosaicing has just produced. The outermost pixels stay as
// they are, and the fourth byte of a pixel is never written.
#pragma once

#include "imageproc/base/filter_base.h"

namespace qx {

class CFltSharpen final : public CFltBase {
 public:
  // How a colour image is sharpened.
  enum class Method {
    kAllChannels,
    kLuminance,  // by way of YUV 4:2:2, which halves the colour resolution
  };

  // The scratch layouts are used only during a run, so all slots of a step can share them.
  CFltSharpen(CImageLayout2D& yuvScratch, CImageLayout2D& rgbScratch);

  void SetMethod(Method method) { method_ = method; }
  bool RequiresOutputBuffer() const override { return IsActive(); }

 private:
  CImageLayout2D& DoExecute(CDriver& driver, CProcHead& request, CImageLayout2D& input) override;
  void RGBx888Packed_YMethod(CDriver& driver, ImageView<std::uint8_t> input,
                             ImageView<std::uint8_t> output);

  Method method_ = Method::kAllChannels;
  CImageLayout2D& yuvScratch_;
  CImageLayout2D& rgbScratch_;
};

}  // namespace qx
