// The primitives that take one channel out of interleaved samples and put it back, by the distance
// between two samples of that channel.
#pragma once

#include <cstdint>

#include "primitives/copy.h"

namespace qx {

// Every second sample: the luma of 4:2:2, or one colour of a mosaic's line.
inline constexpr auto& CopyChannelToPlane_8u = ippiCopy_8u_C2C1R;
inline constexpr auto& CopyChannelToPlane_16u = ippiCopy_16u_C2C1R;
inline constexpr auto& CopyPlaneToChannel_8u = ippiCopy_8u_C1C2R;
inline constexpr auto& CopyPlaneToChannel_16u = ippiCopy_16u_C1C2R;

template <typename Sample>
struct ChannelCopies {
  const TransferPrimitive<Sample>& split;
  const TransferPrimitive<Sample>& merge;
};

// `stride` is 1 to 4 samples.
template <typename Sample>
const ChannelCopies<Sample>& ChannelCopiesFor(int stride) {
  if constexpr (sizeof(Sample) == 1) {
    static constexpr ChannelCopies<Sample> kCopies[] = {
        {ippiCopy_8u_C1R, ippiCopy_8u_C1R},
        {CopyChannelToPlane_8u, CopyPlaneToChannel_8u},
        {ippiCopy_8u_C3C1R, ippiCopy_8u_C1C3R},
        {ippiCopy_8u_C4C1R, ippiCopy_8u_C1C4R}};
    return kCopies[stride - 1];
  } else {
    static constexpr ChannelCopies<Sample> kCopies[] = {
        {ippiCopy_16u_C1R, ippiCopy_16u_C1R},
        {CopyChannelToPlane_16u, CopyPlaneToChannel_16u},
        {ippiCopy_16u_C3C1R, ippiCopy_16u_C1C3R},
        {ippiCopy_16u_C4C1R, ippiCopy_16u_C1C4R}};
    return kCopies[stride - 1];
  }
}

}  // namespace qx
