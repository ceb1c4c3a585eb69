/*
 * Plans a rotation, then warps the image into a new buffer of the planned size. PlanRotation
 * serves both GetOutputDimension and DoExecute, so the size announced is the size produced. The
 * warp runs over blocks of output lines that share one prepared specification, with the primitive
 * chosen by sample size and channel layout.
 */
#include "filters/geometry/rotate_filter.h"

#include "filters/geometry/unused_plane.h"
#include "imageproc/base/line_blocks.h"
#include "primitives/warp.h"

namespace qx {
namespace {

constexpr char kDoExecute[] = "qx::CFltRotate::DoExecute";

struct Rotation {
  AffineCoefficients coefficients;  // put the bounding box at (0, 0)
  RegionSize outputSize;
};

Rotation PlanRotation(const char* routine, RegionSize input, double angle) {
  // Whole-number halves: an image 5 wide turns about column 2.
  const WarpPoint centre{static_cast<double>(input.width / 2),
                         static_cast<double>(input.height / 2)};
  WarpPoint shift;
  WarpBound bound;
  Rotation rotation;
  CallPrimitive(routine, ippiGetRotateShift, centre, angle, shift);
  CallPrimitive(routine, ippiGetRotateTransform, angle, shift, rotation.coefficients);
  // The first transform serves only to find where the corners land. The second one below subtracts
  // the least x and y, so that the result starts at (0, 0) and nothing is cut off at negative
  // coordinates.
  CallPrimitive(routine, ippiGetAffineBound, input, rotation.coefficients, bound);
  CallPrimitive(routine, ippiGetRotateTransform, angle,
                {shift.x - bound.min.x, shift.y - bound.min.y}, rotation.coefficients);
  // A bound from -1 to 2.5 spans 3.5, is cut to 3 and gives 4 columns, since both end pixels
  // count.
  rotation.outputSize = {static_cast<int>(bound.max.x - bound.min.x) + 1,
                         static_cast<int>(bound.max.y - bound.min.y) + 1};
  return rotation;
}

template <typename Sample>
void WarpPlanes(const WarpPrimitive<Sample>& warp, const Image& source, const Image& destination,
                const WarpSpec& spec) {
  // Colour planes are warped one by one as single-channel images; otherwise one pass handles all
  // channels of a pixel together.
  const int planes = source.Info().HasColourPlanes() ? source.Info().ChannelCount() : 1;
  ForEachLineBlock(destination.width, destination.height, [&](LineRange lines) {
    for (int plane = 0; plane < planes; ++plane) {
      // The destination starts at the block's first line, so the primitive also needs that line's
      // number to find the matching source pixels.
      CallPrimitive(kDoExecute, warp, source.Plane<Sample>(plane),
                    lines.Of(destination.Plane<Sample>(plane)), lines.first, spec);
    }
  });
}

void Warp(const Image& source, const Image& destination, const WarpSpec& spec) {
  const PixelFormatInfo& info = source.Info();
  // Samples of more than 8 bits take up 16, whatever their exact depth.
  if (info.bitDepth > 8) {
    WarpPlanes(info.planar ? ippiWarpAffineNearest_16u_C1R : ippiWarpAffineNearest_16u_C3R, source,
               destination, spec);
  } else if (info.format == ibpfRGBx888Packed) {
    WarpPlanes(ippiWarpAffineNearest_8u_C4R, source, destination, spec);
  } else {
    WarpPlanes(info.planar ? ippiWarpAffineNearest_8u_C1R : ippiWarpAffineNearest_8u_C3R, source,
               destination, spec);
  }
}

}  // namespace

CFltRotate::CFltRotate() : CFltBase("Rotate", false) {
  RegisterInputFormats({ibpfMono8, ibpfMono10, ibpfMono12, ibpfMono14, ibpfMono16, ibpfBGR888Packed,
                        ibpfRGB888Packed, ibpfRGB101010Packed, ibpfRGB121212Packed,
                        ibpfRGB141414Packed, ibpfRGB161616Packed, ibpfRGBx888Packed,
                        ibpfRGB888Planar, ibpfRGBx888Planar, ibpfYUV444_UYVPacked,
                        ibpfYUV444_UYV_10Packed, ibpfYUV444Packed, ibpfYUV444_10Packed});
}

RegionSize CFltRotate::GetOutputDimension(const CImageLayout2D& input) const {
  return PlanRotation("qx::CFltRotate::GetOutputDimension", {input.Width(), input.Height()}, angle_)
      .outputSize;
}

CImageLayout2D& CFltRotate::DoExecute(CDriver& driver, CProcHead& request, CImageLayout2D& input) {
  const RegionSize inputSize{input.Width(), input.Height()};
  // Checked before planning, so a refused image costs no output buffer.
  if (inputSize.width < 2 || inputSize.height < 2) {
    ThrowImageProcessingException(
        "Rotation filter requires an input image with at least 2x2 pixels");
  }
  const auto [coefficients, outputSize] = PlanRotation(kDoExecute, inputSize, angle_);
  WarpSpec spec;
  CallPrimitive(kDoExecute, ippiWarpAffineNearestInit, inputSize, outputSize, coefficients, spec);

  FilterOutput output =
      InstallOutput(driver, request, input.Format(), outputSize.width, outputSize.height);
  output->CopyAttributes(input);
  Warp(input.Pixels(), output->Pixels(), spec);
  ClearUnusedPlane(*output);
  // Comes last, as the warp and the attributes still need the input.
  return output.Replace(input);
}

}  // namespace qx
