// The formats that an application can ask for. Stored settings rely on their codes, which differ
// from the numbers of the buffer formats.
#pragma once

#include "qx/pixel_format.h"

namespace qx {

struct DestinationFormat {
  int code;
  TImageBufferPixelFormat format;
};

// In the order in which they are offered.
inline constexpr DestinationFormat kDestinationFormats[] = {
    {0, ibpfAuto},
    {1, ibpfRaw},
    {2, ibpfMono8},
    {6, ibpfMono10},
    {7, ibpfMono12},
    {28, ibpfMono12Packed_V1},
    {19, ibpfMono12Packed_V2},
    {8, ibpfMono14},
    {9, ibpfMono16},
    {22, ibpfBGR888Packed},
    {23, ibpfBGR101010Packed_V2},
    {10, ibpfRGB888Packed},
    {14, ibpfRGB101010Packed},
    {15, ibpfRGB121212Packed},
    {16, ibpfRGB141414Packed},
    {17, ibpfRGB161616Packed},
    {3, ibpfRGBx888Packed},
    {30, ibpfRGB888Planar},
    {5, ibpfRGBx888Planar},
    {29, ibpfYUV411_UYYVYY_Packed},
    {4, ibpfYUV422Packed},
    {18, ibpfYUV422_UYVYPacked},
    {20, ibpfYUV422_10Packed},
    {21, ibpfYUV422_UYVY_10Packed},
    {24, ibpfYUV444_UYVPacked},
    {25, ibpfYUV444_UYV_10Packed},
    {26, ibpfYUV444Packed},
    {27, ibpfYUV444_10Packed},
    {13, ibpfYUV422Planar},
};

}  // namespace qx
