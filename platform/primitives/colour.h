// Primitives that convert between RGB, grey and YUV, and the colour twist.
//
// The RGB side is R, G, B in memory (or in planes 0, 1, 2), and the model is
//   Y = 0.299 R + 0.587 G + 0.114 B    R = Y + 1.14 V
//   U = 0.492 (B - Y)                  G = Y - 0.394 U - 0.581 V
//   V = 0.877 (R - Y)                  B = Y + 2.032 U
// with 128 added to a stored U or V. Results are clamped and within 1 of the rounded exact value;
// a grey maps to itself with chroma 128, both ways.
#pragma once

#include "primitives/types.h"

namespace qx {

// Grey is Y.
extern const TransferPrimitive<uint8_t> ippiRGBToGray_8u_C3C1R, ippiRGBToGray_8u_AC4C1R;
extern const TransferPrimitive<uint16_t> ippiRGBToGray_16u_C3C1R;

// 4:4:4, packed as Y U V.
extern const TransferPrimitive<uint8_t> ippiRGBToYUV_8u_C3R, ippiYUVToRGB_8u_C3R;

// (source planes, destination planes)
using PlanarColourPrimitive =
    Primitive<const PlaneViews<const uint8_t, 3>&, const PlaneViews<uint8_t, 3>&>;

// 4:2:2, packed as Y0 U Y1 V (C2) or in the planes Y, U, V; the width counts pixels. A pair's
// chroma is the mean of its two pixels, and is repeated on the way back.
//
// At an odd width a packed line ends in Y and that pixel's own U, and is read with the V of the
// pair before. A planar chroma line holds width / 2 entries: the last pixel writes none and reads
// the last one. Where there is none to read, 128 is taken.
extern const TransferPrimitive<uint8_t> ippiRGBToYUV422_8u_C3C2R, ippiYUV422ToRGB_8u_C2C3R;
extern const SplitPrimitive<uint8_t, 3> ippiRGBToYUV422_8u_C3P3R;
extern const MergePrimitive<uint8_t, 3> ippiYUV422ToRGB_8u_P3C3R, ippiYUV422ToRGB_8u_P3AC4R;
extern const PlanarColourPrimitive ippiRGBToYUV422_8u_P3R, ippiYUV422ToRGB_8u_P3R;

// Channel i becomes ((m[i][0] c0 + m[i][1] c1) + m[i][2] c2) + m[i][3], summed in float from the
// pixel's former channels, rounded with ties to even and saturated. What is not a number gives 0.
using TwistCoefficients = std::array<std::array<float, 4>, 3>;

// (image, matrix)
template <typename Sample>
using TwistPrimitive = Primitive<ImageView<Sample>, const TwistCoefficients&>;

extern const TwistPrimitive<uint8_t> ippiColorTwist32f_8u_C3IR, ippiColorTwist32f_8u_AC4IR;
extern const TwistPrimitive<uint16_t> ippiColorTwist32f_16u_C3IR;
extern const Primitive<const PlaneViews<uint8_t, 3>&, const TwistCoefficients&>
    ippiColorTwist32f_8u_IP3R;

}  // namespace qx
