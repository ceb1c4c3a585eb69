/*
 * Multiplies each RGB pixel by a 3 x 4 matrix and writes the result over it. DoExecute returns
 * mono images at once, brings the matrix into the image's sample order and has Twist process
 * strips of lines with the primitive for the layout and depth. A pixel depends on no other, so the
 * strips can be done in any order.
 */
#include "filters/colour/colour_twist_filter.h"

#include "formatconvert/routines/sample_order.h"
#include "imageproc/base/line_blocks.h"
#include "primitives/arithmetic.h"
#include "primitives/colour.h"

namespace qx {
namespace {

constexpr char kDoExecute[] = "qx::CFltColorTwist::DoExecute";

// Rows and columns are both reordered, as outputs and inputs lie in the same order. For blue-first
// pixels, row 0 becomes the blue row with its factors for blue, green and red; the added term
// stays last.
TwistCoefficients InMemoryOrder(const TwistMatrix& matrix, const ChannelOrder& order) {
  TwistCoefficients coefficients;
  for (int i = 0; i < 3; ++i) {
    const auto& row = matrix[order[i]];
    for (int j = 0; j < 3; ++j) coefficients[i][j] = static_cast<float>(row[order[j]]);
    coefficients[i].back() = static_cast<float>(row.back());
  }
  return coefficients;
}

void TwistWords(ImageView<uint16_t> pixels, int bitDepth, const TwistCoefficients& coefficients) {
  CallPrimitive(kDoExecute, ippiColorTwist32f_16u_C3IR, pixels, coefficients);
  // The primitive saturates at 65535, which is the right limit for 16 bits only. At 10 bits, 1100
  // must still be cut to 1023.
  if (bitDepth == 16) return;
  // The threshold works on single samples, so a line counts three per pixel.
  pixels.width *= 3;
  CallPrimitive(kDoExecute, ippiThreshold_GT_16u_C1IR, pixels,
                {static_cast<uint16_t>((1 << bitDepth) - 1)});
}

void Twist(const Image& image, const TwistCoefficients& coefficients) {
  const PixelFormatInfo& info = image.Info();
  if (info.planar) {
    CallPrimitive(kDoExecute, ippiColorTwist32f_8u_IP3R,
                  {image.Plane(0), image.Plane(1), image.Plane(2)}, coefficients);
  } else if (info.bitDepth > 8) {
    TwistWords(image.Plane<uint16_t>(), info.bitDepth, coefficients);
  } else {
    // The AC4 variant leaves the fourth byte alone.
    CallPrimitive(
        kDoExecute,
        info.format == ibpfRGBx888Packed ? ippiColorTwist32f_8u_AC4IR : ippiColorTwist32f_8u_C3IR,
        image.Plane(), coefficients);
  }
}

}  // namespace

CFltColorTwist::CFltColorTwist() : CFltBase("ColorTwist", false) {
  RegisterInputFormats({ibpfMono8, ibpfMono10, ibpfMono12, ibpfMono12Packed_V1, ibpfMono12Packed_V2,
                        ibpfMono14, ibpfMono16, ibpfBGR888Packed, ibpfRGB888Packed,
                        ibpfRGBx888Packed, ibpfRGB101010Packed, ibpfRGB121212Packed,
                        ibpfRGB141414Packed, ibpfRGB161616Packed, ibpfRGB888Planar,
                        ibpfRGBx888Planar});
}

CImageLayout2D& CFltColorTwist::DoExecute(CDriver&, CProcHead&, CImageLayout2D& input) {
  if (input.Info().model == PixelFormatInfo::kMono) return input;
  const Image image = input.Pixels();
  const TwistCoefficients coefficients = InMemoryOrder(matrix_, ChannelOrderOf(image));
  ForEachLineStrip(image.width, image.height, image.pitches[0], [&](LineRange lines) {
    Twist(image.Lines(lines.first, lines.count), coefficients);
  });
  return input;
}

}  // namespace qx
