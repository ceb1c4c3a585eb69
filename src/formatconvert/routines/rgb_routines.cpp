/*
 * Converts RGB images to other RGB layouts, grey and YUV by handing them to the image primitives
 * through Call, which raises under a routine name when one fails. Red comes first in BGR888Packed
 * and blue in the other packed formats. Plain rearrangements settle this by the order in which
 * they list planes or samples, and leave the source alone. The grey and YUV primitives need red
 * first, so a blue-first 8-bit source is swapped in place beforehand and stays swapped afterwards.
 */
#include "formatconvert/routines/rgb_routines.h"

#include <cstdint>

#include "formatconvert/routines/plane_views.h"
#include "formatconvert/routines/routine_errors.h"
#include "primitives/colour.h"
#include "primitives/copy.h"

namespace qx {
namespace {

using std::uint16_t;
using std::uint8_t;

// Exchanges samples 0 and 2 and keeps sample 3, so applying it twice restores the pixel. Used as a
// list of planes, it pairs the fourth byte with plane 3, which PlaneOf finds as far behind plane 2
// as plane 2 is behind plane 1.
constexpr SwapOrder<4> kBlueFirstAndFourth = {2, 1, 0, 3};

}  // namespace

void RGB888PackedToBGR888Packed(const Image& image, TImageBufferPixelFormat) {
  Call(__func__, ippiSwapChannels_8u_C3IR, image.Plane(), kBlueFirst);
}

void CopySwappingRedAndBlue(const Image& source, const Image& destination) {
  if (source.format == ibpfRGBx888Packed) {
    Call(__func__, ippiSwapChannels_8u_AC4R, source.Plane(), destination.Plane(), kBlueFirst);
  } else {
    // Every other format is taken as three 16-bit samples, so 8-bit RGB without a fourth byte must
    // not come here.
    Call(__func__, ippiSwapChannels_16u_C3R, source.Plane<uint16_t>(),
         destination.Plane<uint16_t>(), kBlueFirst);
  }
}

void BGR888PackedToRGBx888Planar(const Image& source, const Image& destination) {
  Call(__func__, ippiCopy_8u_C3P3R, source.Plane(), DestinationPlanes(destination, kRedFirst));
}

// Byte 0 holds blue and goes to the first plane listed, which is plane 2; byte 2 holds red and
// goes to plane 0.
void RGB888PackedToRGBx888Planar(const Image& source, const Image& destination) {
  Call(__func__, ippiCopy_8u_C3P3R, source.Plane(), DestinationPlanes(destination, kBlueFirst));
}

void RGBx888PlanarToBGR888Packed(const Image& source, const Image& destination) {
  Call(__func__, ippiCopy_8u_P3C3R, SourcePlanes(source, kRedFirst), destination.Plane());
}

void RGBx888PlanarToRGB888Packed(const Image& source, const Image& destination) {
  Call(__func__, ippiCopy_8u_P3C3R, SourcePlanes(source, kBlueFirst), destination.Plane());
}

void RGB888PackedToRGBx888Packed(const Image& source, const Image& destination) {
  Call(__func__, ippiCopy_8u_C3AC4R, source.Plane(), destination.Plane());
}

void RGBx888PackedToRGB888Packed(const Image& source, const Image& destination) {
  Call(__func__, ippiCopy_8u_AC4C3R, source.Plane(), destination.Plane());
}

void CopyPlanes(const Image& source, const Image& destination) {
  // The count comes from the source, so the destination needs at least as many planes.
  for (int plane = 0; plane < source.Info().ChannelCount(); ++plane) {
    Call(__func__, ippiCopy_8u_C1R, source.Plane(plane), destination.Plane(plane));
  }
}

void RGBx888PackedToRGBx888Planar(const Image& source, const Image& destination) {
  Call(__func__, ippiCopy_8u_C4P4R, source.Plane(),
       PlanesOf<uint8_t>(destination, kBlueFirstAndFourth));
}

void RGBx888PlanarToRGBx888Packed(const Image& source, const Image& destination) {
  Call(__func__, ippiCopy_8u_P4C4R, PlanesOf<const uint8_t>(source, kBlueFirstAndFourth),
       destination.Plane());
}

void RGBPackedToMonoNoAlpha(const Image& source, const Image& destination) {
  // A red-first source skips the swap and comes out unchanged.
  if (ChannelOrderOf(source) == kBlueFirst) {
    Call(__func__, ippiSwapChannels_8u_C3IR, source.Plane(), kBlueFirst);
  }
  Call(__func__, ippiRGBToGray_8u_C3C1R, source.Plane(), destination.Plane());
}

void RGBx888PackedToMono8(const Image& source, const Image& destination) {
  // Swaps without looking at the format, so a second call with the same source would take blue for
  // red.
  Call(__func__, ippiSwapChannels_8u_C4IR, source.Plane(), kBlueFirstAndFourth);
  Call(__func__, ippiRGBToGray_8u_AC4C1R, source.Plane(), destination.Plane());
}

// Red must already be first, as nothing is swapped here. Errors carry the name of the 8-bit
// routine.
void RedFirstToMono16(const Image& source, const Image& destination) {
  Call("RGBPackedToMonoNoAlpha", ippiRGBToGray_16u_C3C1R, source.Plane<uint16_t>(),
       destination.Plane<uint16_t>());
}

void RGB888PackedToYUV422Packed(const Image& source, const Image& destination) {
  Call(__func__, ippiSwapChannels_8u_C3IR, source.Plane(), kBlueFirst);
  Call(__func__, ippiRGBToYUV422_8u_C3C2R, source.Plane(), destination.Plane());
}

void RGB888PackedToYUV422Planar(const Image& source, const Image& destination) {
  Call(__func__, ippiSwapChannels_8u_C3IR, source.Plane(), kBlueFirst);
  Call(__func__, ippiRGBToYUV422_8u_C3P3R, source.Plane(), DestinationPlanes(destination));
}

void BGR888PackedToYUV422Packed(const Image& source, const Image& destination) {
  Call(__func__, ippiRGBToYUV422_8u_C3C2R, source.Plane(), destination.Plane());
}

void BGR888PackedToYUV422Planar(const Image& source, const Image& destination) {
  Call(__func__, ippiRGBToYUV422_8u_C3P3R, source.Plane(), DestinationPlanes(destination));
}

void BGR888PackedToYUV444Packed(const Image& source, const Image& destination) {
  Call(__func__, ippiRGBToYUV_8u_C3R, source.Plane(), destination.Plane());
}

void RGBx888PlanarToYUV422Planar(const Image& source, const Image& destination) {
  Call(__func__, ippiRGBToYUV422_8u_P3R, SourcePlanes(source), DestinationPlanes(destination));
}

}  // namespace qx
