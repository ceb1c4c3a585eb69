// The families of pixel formats in which the conversion routes are stated.
#pragma once

#include "driver/image/pixel_format_set.h"

namespace qx::formats {

// "Deep" formats hold each sample in a 16-bit word.
inline constexpr PixelFormatSet kDeepMono{ibpfMono10, ibpfMono12, ibpfMono14, ibpfMono16};
// Two pixels share three bytes here, so these count as mono but not as deep.
inline constexpr PixelFormatSet kMono12Packed{ibpfMono12Packed_V1, ibpfMono12Packed_V2};
inline constexpr PixelFormatSet kMono{ibpfMono8, kDeepMono, kMono12Packed};

// RGBx has a fourth, unused sample per pixel, so code that steps through samples can't treat the
// three alike.
inline constexpr PixelFormatSet kPackedRGB{ibpfRGB888Packed, ibpfBGR888Packed, ibpfRGBx888Packed};
inline constexpr PixelFormatSet kPlanarRGB{ibpfRGB888Planar, ibpfRGBx888Planar};
inline constexpr PixelFormatSet kDeepRGB{ibpfRGB101010Packed, ibpfRGB121212Packed,
                                         ibpfRGB141414Packed, ibpfRGB161616Packed};
// BGR101010Packed_V2 is listed by itself because it belongs to neither kDeepRGB nor kDeep. A route
// stated for those sets doesn't cover it.
inline constexpr PixelFormatSet kRGB{kPackedRGB, kPlanarRGB, kDeepRGB, ibpfBGR101010Packed_V2};

inline constexpr PixelFormatSet kYUV422{ibpfYUV422Packed, ibpfYUV422_UYVYPacked};
inline constexpr PixelFormatSet kYUV444{ibpfYUV444Packed, ibpfYUV444_UYVPacked};
inline constexpr PixelFormatSet kDeepYUV422{ibpfYUV422_10Packed, ibpfYUV422_UYVY_10Packed};
inline constexpr PixelFormatSet kDeepYUV444{ibpfYUV444_10Packed, ibpfYUV444_UYV_10Packed};
// Planar 4:2:2 and 4:1:1 belong to no smaller YUV set.
inline constexpr PixelFormatSet kYUV{kYUV422,     kYUV444,          kDeepYUV422,
                                     kDeepYUV444, ibpfYUV422Planar, ibpfYUV411_UYYVYY_Packed};

// A format added to one of these four sets becomes deep as well, and also enters kAny.
inline constexpr PixelFormatSet kDeep{kDeepMono, kDeepRGB, kDeepYUV422, kDeepYUV444};
inline constexpr PixelFormatSet kAny{kMono, kRGB, kYUV};

}  // namespace qx::formats
