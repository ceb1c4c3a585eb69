/*
 * Scales an image, or a region of it, to the target size in a new buffer. The region is cut to fit
 * the image and passed on as a view into the input's memory, so no pixels are copied before the
 * resize.
 */
#include "filters/geometry/soft_scaler_filter.h"

#include <algorithm>

#include "filters/geometry/unused_plane.h"
#include "formatconvert/format_families.h"

namespace qx {
namespace {

struct Span {
  int start;
  int length;
};

// Cuts a span at the end of its axis, but leaves it the least size: a shorter axis is taken whole.
Span FitInto(int axisLength, Span span) {
  if (axisLength < ScalerAoi::kMinSize) return {0, axisLength};
  // A start too near the end moves back until the least size remains; the length is then cut at
  // the end of the axis.
  const int start = std::clamp(span.start, 0, axisLength - ScalerAoi::kMinSize);
  return {start, std::min(span.length, axisLength - start)};
}

Image RegionOf(const Image& image, const ScalerAoi& aoi) {
  const Span lines = FitInto(image.height, {aoi.y, aoi.height});
  Span columns = FitInto(image.width, {aoi.x, aoi.width});
  // Two neighbouring pixels share their colour samples, so a start of 7 becomes 6. Moving left
  // cannot push the span past the end.
  if (formats::kYUV422.Contains(image.format)) columns.start -= columns.start % 2;  // a whole pair

  Image region = image.Lines(lines.start, lines.length);
  region.width = columns.length;
  // The bytes that `columns.start` pixels take up in a line are the distance to the first column.
  for (std::uint8_t*& plane : region.planes)
    plane += DefaultLinePitch(image.Info(), columns.start, 0);
  return region;
}

}  // namespace

CFltSoftScaler::CFltSoftScaler() : CFltBase("SoftScaler", false) {
  // clang-format off
  RegisterInputFormats({
      ibpfMono8, ibpfMono10, ibpfMono12, ibpfMono14, ibpfMono16,
      ibpfBGR888Packed, ibpfRGB888Packed, ibpfRGB101010Packed, ibpfRGB121212Packed,
      ibpfRGB141414Packed, ibpfRGB161616Packed, ibpfRGBx888Packed, ibpfRGB888Planar,
      ibpfRGBx888Planar,
      ibpfYUV422Packed, ibpfYUV422_UYVYPacked, ibpfYUV444_UYVPacked, ibpfYUV444_UYV_10Packed,
      ibpfYUV444Packed, ibpfYUV444_10Packed});
  // clang-format on
}

void CFltSoftScaler::SetInterpolationMode(ScalerInterpolationMode mode) {
  // The order must match the values of ScalerInterpolationMode, which serve as the index.
  static constexpr InterpolationType kTypes[] = {
      InterpolationType::kNearest, InterpolationType::kLinear, InterpolationType::kCubic};
  // A value outside the table, which includes negative ones after the cast, leaves the previous
  // setting in place.
  if (const auto row = static_cast<std::size_t>(mode); row < std::size(kTypes)) {
    interpolation_ = kTypes[row];
  }
}

CImageLayout2D& CFltSoftScaler::DoExecute(CDriver& driver, CProcHead& request,
                                          CImageLayout2D& input) {
  const Image source = aoi_ ? RegionOf(input.Pixels(), *aoi_) : input.Pixels();
  FilterOutput output =
      InstallOutput(driver, request, input.Format(), targetSize_.width, targetSize_.height);
  output->CopyAttributes(input);
  // `source` points into the input, so the input may be replaced only after this.
  impl_.Resize(source, output->Pixels(), interpolation_);
  ClearUnusedPlane(*output);
  return output.Replace(input);
}

}  // namespace qx
