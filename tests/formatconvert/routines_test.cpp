// What cannot be seen of the conversion routines through a route: their kernels and their errors.
#include <gmock/gmock.h>

#include <array>
#include <stdexcept>

#include "formatconvert/mono32_to_mono16.h"
#include "formatconvert/route.h"
#include "formatconvert/routines/bit_field_routines.h"
#include "formatconvert/routines/color_space_routines.h"
#include "formatconvert/routines/mono_routines.h"
#include "formatconvert/routines/rgb_routines.h"
#include "formatconvert/routines/yuv_layout_routines.h"
#include "runtime/exceptions.h"

namespace qx {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::EndsWith;
using testing::StartsWith;
using testing::ThrowsMessage;

TEST(ColorKernels, TruncateAndClamp) {
  // The chroma midpoint and the largest sample of each depth.
  constexpr SampleRange k8Bits{128, 255}, k10Bits{512, 1023};
  EXPECT_THAT(RGBToYUVPixel({100, 100, 100}, k10Bits), ElementsAre(100, 512, 512));
  EXPECT_THAT(RGBToYUVPixel({1023, 1023, 1023}, k10Bits), ElementsAre(1022, 512, 512));
  EXPECT_THAT(RGBToYUVPixel({0, 1023, 1023}, k10Bits), ElementsAre(717, 662, 0));
  EXPECT_THAT(RGBToYUVPixel({1023, 0, 0}, k10Bits), ElementsAre(305, 362, 1023));
  // The chroma offset is cut towards zero before the midpoint is added. Blue alone gives V an
  // offset of about -102.3, hence 512 - 102 = 410; rounding the finished sum down would give 409.
  EXPECT_THAT(RGBToYUVPixel({0, 0, 1023}, k10Bits), ElementsAre(116, 957, 410));
  EXPECT_THAT(YUVToRGBPixel({100, 128, 127}, k8Bits), ElementsAre(98, 100, 100));
  EXPECT_THAT(YUVToRGBPixel({1023, 600, 600}, k10Bits), ElementsAre(1023, 937, 1023));
  // V lies 112 below the midpoint: red falls below 0 and is clamped, green gains about 65.07 and
  // is truncated to 65.
  EXPECT_THAT(YUVToRGBPixel({0, 512, 400}, k10Bits), ElementsAre(0, 65, 0));
}

TEST(Mono32ToMono16, KeepsTheLowBitsAndHonoursBothPitches) {
  // Pitches count bytes: 12 are three source samples and 8 are four destination samples, for lines
  // of two pixels. The 9s must therefore not be copied and the 7s must survive. 70000 keeps its
  // low 16 bits, 70000 - 65536 = 4464.
  const std::uint32_t source[] = {70000, 65536, 9, 65535, 1, 9};
  std::array<std::uint16_t, 8> destination;
  destination.fill(7);
  Mono32ToMono16({source, 12, 2, 2}, {destination.data(), 8, 2, 2});
  EXPECT_THAT(destination, ElementsAre(4464, 0, 7, 7, 65535, 1, 7, 7));
  EXPECT_THROW(Mono32ToMono16({source, 12, 2, 2}, {}), EImageProcessing);
}

TEST(ConversionRoutines, ReportFailuresUnderTheirOwnName) {
  std::uint32_t memory[8] = {};
  const auto image = [&](TImageBufferPixelFormat format, int width = 1) {
    return Image::In(memory, format, width, 1);
  };
  // Has usable pitches but no plane pointers, so the null pointer is what the routine trips over.
  const auto missing = [](TImageBufferPixelFormat format) {
    return Image{format, 1, 1, {}, {8, 8, 8}};
  };
  // Each row makes one call fail and gives the name and the detail that the message must carry.
  // The name need not equal the C++ function's, as the first row shows. A 32-bit source needs a
  // shift of 32 - 8 = 24, beyond the 8 that suffice for 16 bits. The last two rows use the widest
  // image that is still too narrow.
  const struct {
    ConversionRoutine routine;
    Image source, destination;
    std::string name, ending;
  } cases[] = {
      {PackMono12Packed_V1, image(ibpfMono12), missing(ibpfMono12Packed_V1), "Mono12ToMono12Packed",
       "(additional information: Either source or destination pointer is null)"},
      {RGB888PackedToRGBx888Packed, missing(ibpfRGB888Packed), image(ibpfRGBx888Packed),
       "RGB888PackedToRGBx888Packed",
       "(errorCode: -8, additional information: (ippiCopy_8u_C3AC4R))"},
      {Mono16ToMono8, image(ibpfMono32), image(ibpfMono8), "Mono16ToMono8",
       "(errorCode: -1, additional information: Invalid shift value: 24, valid range: 0 ... 8)"},
      {YUV422PackedToYUV444Packed<std::uint16_t>, image(ibpfYUV422_10Packed),
       image(ibpfYUV444_10Packed), "YUV422PackedToYUV444Packed",
       "(errorCode: -2112, additional information: This function needs an input width greater than "
       "1 in order to work)"},
      {YUV411PackedToYUV422Packed, image(ibpfYUV411_UYYVYY_Packed, 3), image(ibpfYUV422Packed, 3),
       "YUV411PackedToYUV422Packed", "an input width greater than 3 in order to work)"},
  };
  for (const auto& c : cases) {
    EXPECT_THAT([&] { c.routine(c.source, c.destination); },
                ThrowsMessage<EImageProcessing>(AllOf(
                    StartsWith("'qx::CFltFormatConvert::" + c.name + "'"), EndsWith(c.ending))));
  }
  // A pixel format that does not fit the template's sample type is reported by a different
  // exception type than a failed conversion.
  EXPECT_THROW(YUV444PackedToRGBPacked<std::uint16_t>(image(ibpfMono32), image(ibpfMono32)),
               std::invalid_argument);
}

}  // namespace
}  // namespace qx
