// Draws a cross-hair over the whole image, in place. YUV 4:2:2 is marked in its luminance only.
#pragma once

#include <array>

#include "imageproc/base/filter_base.h"

namespace qx {

struct Watermark {
  enum class Layout { kCrossHair };
  enum class PositionMode { kCentered, kUser };
  enum class ColorMode { kStandard, kInverted, kUser };
  enum class ThicknessMode { kStandard, kUser };

  Layout layout = Layout::kCrossHair;
  PositionMode positionMode = PositionMode::kCentered;
  int userX = 0;
  int userY = 0;
  ColorMode colorMode = ColorMode::kStandard;
  std::array<int, 4> userColor{};  // in the order of a pixel's samples, or of the planes
  ThicknessMode thicknessMode = ThicknessMode::kStandard;
  int thickness = 1;
};

class CFltWatermark final : public CFltBase {
 public:
  CFltWatermark();

  const Watermark& GetWatermark() const { return watermark_; }
  void SetWatermark(const Watermark& watermark) { watermark_ = watermark; }
  bool RequiresOutputBuffer() const override { return false; }

 private:
  CImageLayout2D& DoExecute(CDriver& driver, CProcHead& request, CImageLayout2D& input) override;

  Watermark watermark_;
};

}  // namespace qx
