/*
 * Changes the depth of packed images and spreads a grey plane over the channels of RGB and YUV
 * images. Nearly all pixel work is done by image primitives, invoked through Call together with
 * the name of the routine; the code here derives the shift, picks the views and supplies neutral
 * chroma. The routines that add channels keep the depth, so a change of depth is a separate stage
 * before or after them.
 */
#include "formatconvert/routines/mono_routines.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "formatconvert/routines/plane_views.h"
#include "formatconvert/routines/routine_errors.h"
#include "primitives/arithmetic.h"
#include "primitives/copy.h"

namespace qx {
namespace {

using std::uint16_t;
using std::uint8_t;

constexpr int kMaxShift = 8;
constexpr int kErrInvalidShift = -1;

// Both limits are inclusive. `prefix` only goes in front of the message.
void CheckShift(const char* routine, int shift, int minShift, const char* prefix = "") {
  if (shift >= minShift && shift <= kMaxShift) return;
  RaiseRoutineError(routine, kErrInvalidShift,
                    prefix + ("Invalid shift value: " + std::to_string(shift)) + ", valid range: " +
                        std::to_string(minShift) + " ... " + std::to_string(kMaxShift));
}

// Copies grey into the luminance channel and fills the other two with one value. The neutral value
// is taken from the source, so the destination must have the same depth.
template <typename Sample>
void MonoToYUV444Packed(const char* routine, const TransferPrimitive<Sample>& copy,
                        const FillPrimitive<Sample>& fill, const Image& source,
                        const Image& destination) {
  const auto [y, u, v] = ChannelOrderOf(destination);
  Call(routine, copy, source.Plane<Sample>(), ChannelOf<Sample>(destination, y));
  for (const int chroma : {u, v}) {
    Call(routine, fill, ChannelOf<Sample>(destination, chroma), NeutralChroma<Sample>(source));
  }
}

}  // namespace

void Mono16ToMono8(const Image& source, const Image& destination) {
  // Mono12 to Mono8 gives a shift of 4, which turns 4095 into 255.
  const int shift = source.Info().bitDepth - destination.Info().bitDepth;
  CheckShift(__func__, shift, 0);
  Call(__func__, ippiConvert_16u8u_C1RSfs, SamplesOf<uint16_t>(source), destination.Plane(), shift);
}

void Mono8ToMono16(const Image& source, const Image& destination) {
  const int shift = destination.Info().bitDepth - source.Info().bitDepth;
  CheckShift(__func__, shift, 0);
  Call(__func__, ippiConvert_8u16u_C1R, SamplesOf<uint8_t>(source), destination.Plane<uint16_t>());
  // The shift has to follow the conversion, since a byte has no room for the result: 255 becomes
  // 1020 at 10 bits.
  Call(__func__, ippiLShiftC_16u_C1IR, SamplesOf<uint16_t>(destination), shift);
}

void Mono16ToMono16(const Image& image, TImageBufferPixelFormat newFormat) {
  // `image` still carries its old format, hence the separate parameter. A positive shift widens
  // and a negative one narrows: 12 to 10 bits gives -2, and 4095 becomes 1023.
  const int shift = FindPixelFormat(newFormat)->bitDepth - image.Info().bitDepth;
  CheckShift(__func__, shift, -kMaxShift, ": ");
  // The primitives take the distance without a sign; a shift of zero goes to the right shift and
  // changes nothing.
  Call(__func__, shift > 0 ? ippiLShiftC_16u_C1IR : ippiRShiftC_16u_C1IR,
       SamplesOf<uint16_t>(image), std::abs(shift));
}

void Mono8ToRGB888Packed(const Image& source, const Image& destination) {
  Call(__func__, ippiCopy_8u_P3C3R, SourcePlanes(source, kGreyForAll), destination.Plane());
}

void Mono8ToRGBx888Packed(const Image& source, const Image& destination) {
  // The same plane is passed four times, so the primitive that interleaves planes repeats the grey
  // value in each channel.
  const ImageView<const uint8_t> grey = source.Plane();
  Call(__func__, ippiCopy_8u_P4C4R, {grey, grey, grey, grey}, destination.Plane());
}

void Mono8ToRGBx888Planar(const Image& source, const Image& destination) {
  for (const ImageView<uint8_t>& plane : DestinationPlanes(destination)) {
    Call(__func__, ippiCopy_8u_C1R, source.Plane(), plane);
  }
}

// Copies values unscaled, which is why the route first brings the mono image to the depth of the
// destination.
void Mono16ToRGB16Packed(const Image& source, const Image& destination) {
  Call(__func__, ippiCopy_16u_P3C3R, PlanesOf<const uint16_t>(source, kGreyForAll),
       destination.Plane<uint16_t>());
}

void Mono8ToYUV422Packed(const Image& source, const Image& destination) {
  // Reads three planes although a mono image has one; the table's rule asks for the other two with
  // LentChroma::kNeutralForSource.
  Call(__func__, ippiYCbCr422_8u_P3C2R, SourcePlanes(source), destination.Plane());
}

void Mono8ToYUV422Planar(const Image& source, const Image& destination) {
  Call(__func__, ippiCopy_8u_C1R, source.Plane(), destination.Plane());
  for (const int plane : {1, 2}) {
    ImageView<uint8_t> chroma = destination.Plane(plane);
    // One chroma sample serves two pixels, rounded down: a width of 5 fills 2 samples.
    chroma.width /= 2;
    // A width of 1 leaves no chroma to fill, and the primitive reports an empty area as an error.
    if (chroma.width > 0) Call(__func__, ippiSet_8u_C1R, chroma, kNeutralChroma8);
  }
}

void Mono8ToYUV444Packed(const Image& source, const Image& destination) {
  MonoToYUV444Packed(__func__, ippiCopy_8u_C1C3R, ippiSet_8u_C3CR, source, destination);
}

void Mono16ToYUV444Packed(const Image& source, const Image& destination) {
  MonoToYUV444Packed(__func__, ippiCopy_16u_C1C3R, ippiSet_16u_C3CR, source, destination);
}

}  // namespace qx
