// Which routines convert each pair of pixel formats.
#pragma once

#include <array>
#include <optional>

#include "formatconvert/route.h"

namespace qx {

// Any of these converts to any other. The order decides among formats of equal preference.
inline constexpr std::array kConvertibleFormats = {ibpfMono8,
                                                   ibpfMono10,
                                                   ibpfMono12,
                                                   ibpfMono12Packed_V1,
                                                   ibpfMono12Packed_V2,
                                                   ibpfMono14,
                                                   ibpfMono16,
                                                   ibpfBGR888Packed,
                                                   ibpfBGR101010Packed_V2,
                                                   ibpfRGB888Packed,
                                                   ibpfRGBx888Packed,
                                                   ibpfRGB888Planar,
                                                   ibpfRGBx888Planar,
                                                   ibpfYUV411_UYYVYY_Packed,
                                                   ibpfYUV422Packed,
                                                   ibpfYUV422_UYVYPacked,
                                                   ibpfYUV422_10Packed,
                                                   ibpfYUV422_UYVY_10Packed,
                                                   ibpfYUV422Planar,
                                                   ibpfYUV444_UYVPacked,
                                                   ibpfYUV444_UYV_10Packed,
                                                   ibpfYUV444Packed,
                                                   ibpfYUV444_10Packed,
                                                   ibpfRGB101010Packed,
                                                   ibpfRGB121212Packed,
                                                   ibpfRGB141414Packed,
                                                   ibpfRGB161616Packed};

// Empty unless the formats are equal or both convertible. Equal formats give a route of no stages.
std::optional<Route> FindRoute(TImageBufferPixelFormat source, TImageBufferPixelFormat destination);

}  // namespace qx
