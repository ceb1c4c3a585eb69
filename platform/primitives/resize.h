// Primitives that resize an image.
//
// Along an axis that goes from length S to D, index d takes source index (2d + 1) S / 2D with
// nearest interpolation. Linear and cubic sample at (d + 0.5) S / D - 0.5, replicate the edge and
// saturate, within 1 of the exact result.
#pragma once

#include <vector>

#include "primitives/types.h"

namespace qx {

// What each destination index of one axis reads.
struct ResizeAxis {
  int sourceLength = 0;
  std::vector<int> first;  // the first of the consecutive source indices, its taps; it never falls
  std::array<std::vector<float>, 4> weights;  // by tap; 0 beyond the end of a very short source
};

// The coefficients of one resize, for any sample type and channel count. Keep it between frames:
// initialising it again with the same arguments costs nothing. Any number of threads may resize
// with it at once.
struct ResizeSpec {
  struct Parameters {
    RegionSize source;
    RegionSize destination;
    InterpolationType interpolation = InterpolationType::kNearest;
    float b = 0;
    float c = 0;
    bool yuv422 = false;

    bool operator==(const Parameters&) const = default;
  };

  Parameters parameters;
  ResizeAxis lines;
  ResizeAxis columns;
  ResizeAxis columnsU;  // only for 4:2:2
  ResizeAxis columnsV;
};

// (source size, destination size, interpolation, out: bytes). Checks the sizes, and reports what
// the coefficients take.
using ResizeSizePrimitive = Primitive<RegionSize, RegionSize, InterpolationType, std::size_t&>;

extern const ResizeSizePrimitive ippiResizeGetSize_8u, ippiResizeGetSize_16u,
    ippiResizeYUV422GetSize;

// (source size, destination size, out: plan)
using ResizeInitPrimitive = Primitive<RegionSize, RegionSize, ResizeSpec&>;

extern const ResizeInitPrimitive ippiResizeNearestInit_8u, ippiResizeNearestInit_16u,
    ippiResizeYUV422NearestInit, ippiResizeLinearInit_8u, ippiResizeLinearInit_16u,
    ippiResizeYUV422LinearInit;

// (source size, destination size, B, C, out: plan) for the Mitchell-Netravali filter.
using ResizeCubicInitPrimitive = Primitive<RegionSize, RegionSize, float, float, ResizeSpec&>;

extern const ResizeCubicInitPrimitive ippiResizeCubicInit_8u, ippiResizeCubicInit_16u;

// (plan, out: bytes). Checks that it is initialised; a resize needs no work buffer, so
// the answer is 1.
using ResizeBufferSizePrimitive = Primitive<const ResizeSpec&, std::size_t&>;

extern const ResizeBufferSizePrimitive ippiResizeGetBufferSize_8u, ippiResizeGetBufferSize_16u,
    ippiResizeYUV422GetBufSize;

// (whole source, block of destination lines, number of the block's first line, plan).
// Here both views' sizes count, and they and the interpolation must fit the plan. The
// result does not depend on how the destination is cut into blocks.
template <typename Sample>
using ResizePrimitive =
    Primitive<ImageView<const Sample>, ImageView<Sample>, int, const ResizeSpec&>;

extern const ResizePrimitive<uint8_t> ippiResizeNearest_8u_C1R, ippiResizeNearest_8u_C3R,
    ippiResizeNearest_8u_C4R, ippiResizeLinear_8u_C1R, ippiResizeLinear_8u_C3R,
    ippiResizeLinear_8u_C4R, ippiResizeCubic_8u_C1R, ippiResizeCubic_8u_C3R, ippiResizeCubic_8u_C4R;
extern const ResizePrimitive<uint16_t> ippiResizeNearest_16u_C1R, ippiResizeNearest_16u_C3R,
    ippiResizeLinear_16u_C1R, ippiResizeLinear_16u_C3R, ippiResizeCubic_16u_C1R,
    ippiResizeCubic_16u_C3R;

// Y0 U Y1 V, with Y, U and V resized apart. A line of odd width ends in Y and U; a source without
// any V gives 128.
extern const ResizePrimitive<uint8_t> ippiResizeYUV422Nearest_8u_C2R, ippiResizeYUV422Linear_8u_C2R;

}  // namespace qx
