// The filter that converts an image to another pixel format.
#pragma once

#include <array>

#include "formatconvert/route_runner.h"
#include "imageproc/base/filter_base.h"

namespace qx {

class CFltFormatConvert final : public CFltBase {
 public:
  using TemporaryLayouts = std::array<CImageLayout2D, TemporaryImages::kCount>;

  // The temporaries keep their memory between frames. Filters may share them as long as no two run
  // at once.
  explicit CFltFormatConvert(TemporaryLayouts& temporaries);

  // `expectedSource` serves only RequiresOutputBuffer: when an earlier step has failed, the image
  // arrives in another format, and is converted from that.
  void SetConversion(TImageBufferPixelFormat expectedSource, TImageBufferPixelFormat destination);

  bool RequiresOutputBuffer() const override;

 private:
  CImageLayout2D& DoExecute(CDriver& driver, CProcHead& request, CImageLayout2D& input) override;
  CImageLayout2D& Convert(CDriver& driver, CProcHead& request, CImageLayout2D& input);

  TImageBufferPixelFormat sourceFormat_ = ibpfAuto;
  TemporaryLayouts& temporaries_;
  RouteRunner runner_;
};

}  // namespace qx
