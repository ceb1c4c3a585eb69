/*
 * Resizes an image in two steps: the Init primitives of IPP fill a ResizeSpec with the
 * coefficients for a pair of sizes, then the resize primitives apply it to blocks of destination
 * lines in parallel. Resize picks both sets of primitives by format: 4:2:2, more than 8 bits, or 8
 * bits. The second step takes the interpolation from the spec, so the first must have run for the
 * same geometry. The spec is a member that each call may rewrite, so one object must not run two
 * calls at once.
 */
#include "filters/geometry/soft_scaler_impl.h"

#include <cstdint>
#include <utility>

#include "formatconvert/format_families.h"
#include "imageproc/base/filter_errors.h"
#include "imageproc/base/line_blocks.h"
#include "primitives/copy.h"

namespace qx {
namespace {

using enum InterpolationType;

constexpr char kDoExecute[] = "qx::CFltSoftScaler::DoExecute";

// The two parameters of the cubic filter.
constexpr float kCubicB = 1;
constexpr float kCubicC = 1;

// Unpacked by position in both allocating functions. Source and destination share a type, so
// exchanging them would still compile and would invert the scale.
struct Geometry {
  RegionSize source;
  RegionSize destination;
  InterpolationType interpolation;
};

// The primitives that work out the coefficients for one sample type.
struct Sizing {
  const ResizeSizePrimitive& getSize;
  const ResizeInitPrimitive& nearestInit;
  const ResizeInitPrimitive& linearInit;
  const ResizeCubicInitPrimitive& cubicInit;
};

constexpr Sizing kSizing8u{ippiResizeGetSize_8u, ippiResizeNearestInit_8u, ippiResizeLinearInit_8u,
                           ippiResizeCubicInit_8u};
constexpr Sizing kSizing16u{ippiResizeGetSize_16u, ippiResizeNearestInit_16u,
                            ippiResizeLinearInit_16u, ippiResizeCubicInit_16u};

// The primitives that resize one layout.
template <typename Sample>
struct Route {
  const ResizePrimitive<Sample>& nearest;
  const ResizePrimitive<Sample>& linear;
  const ResizePrimitive<Sample>& cubic;

  // Any type other than cubic and linear ends up as nearest neighbour.
  const ResizePrimitive<Sample>& For(InterpolationType type) const {
    return type == kCubic ? cubic : type == kLinear ? linear : nearest;
  }
};

constexpr Route<std::uint8_t> kPlanes8u{ippiResizeNearest_8u_C1R, ippiResizeLinear_8u_C1R,
                                        ippiResizeCubic_8u_C1R};
constexpr Route<std::uint8_t> kTriples8u{ippiResizeNearest_8u_C3R, ippiResizeLinear_8u_C3R,
                                         ippiResizeCubic_8u_C3R};
constexpr Route<std::uint8_t> kQuads8u{ippiResizeNearest_8u_C4R, ippiResizeLinear_8u_C4R,
                                       ippiResizeCubic_8u_C4R};
// The cubic place holds the linear primitive, so a cubic request on 4:2:2 data runs as linear.
// allocateExternalResizeBufferYUV422 makes the same choice for the coefficients, and the two have
// to agree.
constexpr Route<std::uint8_t> kYUV422{ippiResizeYUV422Nearest_8u_C2R, ippiResizeYUV422Linear_8u_C2R,
                                      ippiResizeYUV422Linear_8u_C2R};
constexpr Route<std::uint16_t> kPlanes16u{ippiResizeNearest_16u_C1R, ippiResizeLinear_16u_C1R,
                                          ippiResizeCubic_16u_C1R};
constexpr Route<std::uint16_t> kTriples16u{ippiResizeNearest_16u_C3R, ippiResizeLinear_16u_C3R,
                                           ippiResizeCubic_16u_C3R};

// These two cost nothing while the geometry stays the same.
void allocateExternalResizeBuffer(const Sizing& sizing, const Geometry& geometry,
                                  ResizeSpec& spec) {
  constexpr char kRoutine[] = "qx::FltSoftScalerImpl::allocateExternalResizeBuffer";
  const auto& [from, to, interpolation] = geometry;
  std::size_t bytes = 0;
  CallPrimitive(kRoutine, sizing.getSize.As("pGetSize"), from, to, interpolation, bytes);
  if (interpolation == kCubic) {
    CallPrimitive(kRoutine, sizing.cubicInit.As("pCubicInit"), from, to, kCubicB, kCubicC, spec);
  } else if (interpolation == kLinear) {
    CallPrimitive(kRoutine, sizing.linearInit.As("pLinearInit"), from, to, spec);
  } else {
    CallPrimitive(kRoutine, sizing.nearestInit.As("pNearestInit"), from, to, spec);
  }
}

void allocateExternalResizeBufferYUV422(const Geometry& geometry, ResizeSpec& spec) {
  constexpr char kRoutine[] = "qx::FltSoftScalerImpl::allocateExternalResizeBufferYUV422";
  const auto& [from, to, interpolation] = geometry;
  std::size_t bytes = 0;
  CallPrimitive(kRoutine, ippiResizeYUV422GetSize, from, to, interpolation, bytes);
  CallPrimitive(
      kRoutine,
      interpolation == kNearest ? ippiResizeYUV422NearestInit : ippiResizeYUV422LinearInit, from,
      to, spec);
}

// Between U Y V Y and Y U Y V.
void SwapLumaAndChroma(ImageView<std::uint8_t> image) {
  // Counts groups of four bytes, two pixels each. A width of 5 gives 2 groups, bytes 0 to 7 of the
  // line; a width of 1 gives none, and the primitive is not called.
  if (const int pairs = image.width / 2; pairs > 0) {
    CallPrimitive(kDoExecute, ippiSwapChannels_8u_C4IR,
                  {image.data, image.pitch, pairs, image.height}, {1, 0, 3, 2});
  }
  // The last pixel of an odd width belongs to no group, so its two bytes are exchanged by hand:
  // bytes 8 and 9 for a width of 5.
  if (image.width % 2 == 0) return;
  for (int y = 0; y < image.height; ++y) {
    std::uint8_t* const lastPixel = image.Row(y) + std::ptrdiff_t{2} * (image.width - 1);
    std::swap(lastPixel[0], lastPixel[1]);
  }
}

template <typename Sample>
void ResizePlanes(const Route<Sample>& route, const Image& source, const Image& destination,
                  const ResizeSpec& spec) {
  const ResizePrimitive<Sample>& resize = route.For(spec.parameters.interpolation);
  const int planes = source.Info().HasColourPlanes() ? source.Info().ChannelCount() : 1;
  const bool chromaFirst = source.format == ibpfYUV422_UYVYPacked;
  // The whole source is swapped before any resizing starts, because a block of destination lines
  // may read source lines that another block would still be swapping.
  if (chromaFirst) {
    ForEachLineBlock(source.width, source.height,
                     [&](LineRange lines) { SwapLumaAndChroma(lines.Of(source.Plane())); });
  }
  // Blocks are cut from the destination, and each handles its lines in all planes. The view passed
  // on starts at the block's own first line, so lines.first has to tell the primitive where that
  // lies in the full result.
  ForEachLineBlock(destination.width, destination.height, [&](LineRange lines) {
    for (int plane = 0; plane < planes; ++plane) {
      CallPrimitive(kDoExecute, resize, source.Plane<Sample>(plane),
                    lines.Of(destination.Plane<Sample>(plane)), lines.first, spec);
    }
    if (chromaFirst) SwapLumaAndChroma(lines.Of(destination.Plane()));
  });
}

}  // namespace

void FltSoftScalerImpl::Resize(const Image& source, const Image& destination,
                               InterpolationType interpolation) {
  const PixelFormatInfo& info = source.Info();
  const Geometry geometry{
      {source.width, source.height}, {destination.width, destination.height}, interpolation};
  // 4:2:2 is taken out first, as the packed routes below read three or four samples for each
  // pixel.
  if (formats::kYUV422.Contains(source.format)) {
    allocateExternalResizeBufferYUV422(geometry, spec_);
    ResizePlanes(kYUV422, source, destination, spec_);
  } else if (info.bitDepth > 8) {
    allocateExternalResizeBuffer(kSizing16u, geometry, spec_);
    ResizePlanes(info.planar ? kPlanes16u : kTriples16u, source, destination, spec_);
  } else {
    allocateExternalResizeBuffer(kSizing8u, geometry, spec_);
    const auto& packed = source.format == ibpfRGBx888Packed ? kQuads8u : kTriples8u;
    ResizePlanes(info.planar ? kPlanes8u : packed, source, destination, spec_);
  }
}

}  // namespace qx
