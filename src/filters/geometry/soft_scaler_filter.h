// Scales an image, or an area of it, to a given size. Format and attributes stay as they are.
#pragma once

#include <optional>

#include "filters/geometry/soft_scaler_impl.h"
#include "imageproc/base/filter_base.h"

namespace qx {

enum class ScalerInterpolationMode { kNearestNeighbor, kLinear, kCubic };

// Cut to the image when it is used.
struct ScalerAoi {
  static constexpr int kMinSize = 4;

  int x = 0;
  int y = 0;
  int width = kMinSize;
  int height = kMinSize;
};

class CFltSoftScaler final : public CFltBase {
 public:
  CFltSoftScaler();

  // An unknown mode leaves the former one in force.
  void SetInterpolationMode(ScalerInterpolationMode mode);
  // None: the whole image.
  void SetAoi(std::optional<ScalerAoi> aoi) { aoi_ = aoi; }
  void SetTargetSize(RegionSize size) { targetSize_ = size; }
  RegionSize TargetSize() const { return targetSize_; }

  bool RequiresOutputBuffer() const override { return IsActive(); }

 private:
  CImageLayout2D& DoExecute(CDriver& driver, CProcHead& request, CImageLayout2D& input) override;

  InterpolationType interpolation_ = InterpolationType::kNearest;
  std::optional<ScalerAoi> aoi_;
  RegionSize targetSize_;
  FltSoftScalerImpl impl_;
};

}  // namespace qx
