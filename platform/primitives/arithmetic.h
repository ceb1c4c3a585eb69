// Primitives that combine every sample, in place, with a constant of its channel.
#pragma once

#include "primitives/types.h"

namespace qx {

// (image, one constant per channel). The AC4 forms take three constants.
template <typename Sample, std::size_t kConstants>
using ConstantPrimitive = Primitive<ImageView<Sample>, const std::array<Sample, kConstants>&>;

// sample + constant and sample - constant, saturated.
extern const ConstantPrimitive<uint8_t, 1> ippiAddC_8u_C1IRSfs, ippiSubC_8u_C1IRSfs;
extern const ConstantPrimitive<uint8_t, 3> ippiAddC_8u_C3IRSfs, ippiSubC_8u_C3IRSfs,
    ippiAddC_8u_AC4IRSfs, ippiSubC_8u_AC4IRSfs;
extern const ConstantPrimitive<uint8_t, 4> ippiAddC_8u_C4IRSfs, ippiSubC_8u_C4IRSfs;
extern const ConstantPrimitive<uint16_t, 1> ippiAddC_16u_C1IRSfs, ippiSubC_16u_C1IRSfs;
extern const ConstantPrimitive<uint16_t, 3> ippiAddC_16u_C3IRSfs, ippiSubC_16u_C3IRSfs;
extern const ConstantPrimitive<uint16_t, 4> ippiAddC_16u_C4IRSfs, ippiSubC_16u_C4IRSfs;

// min(sample, constant)
extern const ConstantPrimitive<uint8_t, 1> ippiThreshold_GT_8u_C1IR;
extern const ConstantPrimitive<uint16_t, 1> ippiThreshold_GT_16u_C1IR;
extern const ConstantPrimitive<uint16_t, 3> ippiThreshold_GT_16u_C3IR;

// (image, one factor per channel, scale): sample x factor / 2^scale, to nearest with ties to even,
// saturated. The scale is at least 0 and below the bits of a sample.
template <typename Sample, std::size_t kConstants>
using MultiplyPrimitive = Primitive<ImageView<Sample>, const std::array<Sample, kConstants>&, int>;

extern const MultiplyPrimitive<uint8_t, 1> ippiMulC_8u_C1IRSfs;
extern const MultiplyPrimitive<uint8_t, 3> ippiMulC_8u_C3IRSfs, ippiMulC_8u_AC4IRSfs;
extern const MultiplyPrimitive<uint8_t, 4> ippiMulC_8u_C4IRSfs;
extern const MultiplyPrimitive<uint16_t, 1> ippiMulC_16u_C1IRSfs;
extern const MultiplyPrimitive<uint16_t, 3> ippiMulC_16u_C3IRSfs;
extern const MultiplyPrimitive<uint16_t, 4> ippiMulC_16u_C4IRSfs;

// (image, bits): a logical shift by 0 to 15 bits, without rounding or saturation.
using ShiftPrimitive = Primitive<ImageView<uint16_t>, int>;

extern const ShiftPrimitive ippiLShiftC_16u_C1IR, ippiRShiftC_16u_C1IR;

}  // namespace qx
