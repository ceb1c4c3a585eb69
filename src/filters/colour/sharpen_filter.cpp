/*
 * Sharpens an image from the input buffer into a separate output, as the filter reads neighbouring
 * pixels that must still be unsharpened. DoExecute installs the output, copies the attributes and
 * chooses by format and method. Each path sharpens the inner lines first and then restores the
 * border from the source. The luminance path also uses the input as working memory, so its pixels
 * are lost.
 */
#include "filters/colour/sharpen_filter.h"

#include "driver/driver.h"
#include "primitives/colour.h"
#include "primitives/copy.h"
#include "primitives/sharpen.h"

namespace qx {
namespace {

using Source = ImageView<const std::uint8_t>;
using Destination = ImageView<std::uint8_t>;
using Transfer = TransferPrimitive<std::uint8_t>;

void CopyBorder(const Transfer& primitive, int bytesPerPixel, Source source,
                Destination destination) {
  // Same function under another name, the one that CallPrimitive gets for this step.
  const Transfer pFn{"pFn", primitive.function};
  const auto copy = [&](int x, int y, int width, int height) {
    CallPrimitive("qx::CFltSharpen::CopyBorder", pFn,
                  {source.Row(y) + x * bytesPerPixel, source.pitch, width, height},
                  {destination.Row(y) + x * bytesPerPixel, destination.pitch, width, height});
  };
  // The sharpening covers the full width of the inner lines, so the outer columns must be copied
  // after it. The corners are copied twice, with the same values.
  for (int y : {0, source.height - 1}) copy(0, y, source.width, 1);
  for (int x : {0, source.width - 1}) copy(x, 0, 1, source.height);
}

// Raises for fewer than three lines.
void SharpenInnerLines(const char* routine, const Transfer& sharpen, Source source,
                       Destination destination) {
  const int lines = source.height - 2;
  std::size_t unusedWorkSize = 0;
  CallPrimitive(routine, ippiFilterSharpenBorderGetBufferSize, {source.width, lines},
                unusedWorkSize);
  CallPrimitive(routine, sharpen, source.Lines(1, lines), destination.Lines(1, lines));
}

void Mono8(Source source, Destination destination) {
  SharpenInnerLines("qx::CFltSharpen::Mono8", ippiFilterSharpenBorder_8u_C1R, source, destination);
  CopyBorder(ippiCopy_8u_C1R, 1, source, destination);
}

void RGBx888Packed(Source source, Destination destination) {
  SharpenInnerLines("qx::CFltSharpen::RGBx888Packed", ippiFilterSharpenBorder_8u_AC4R, source,
                    destination);
  CopyBorder(ippiCopy_8u_AC4R, 4, source, destination);
}

}  // namespace

CFltSharpen::CFltSharpen(CImageLayout2D& yuvScratch, CImageLayout2D& rgbScratch)
    : CFltBase("Sharpen", false), yuvScratch_(yuvScratch), rgbScratch_(rgbScratch) {
  RegisterInputFormats({ibpfMono8, ibpfRGBx888Packed});
}

CImageLayout2D& CFltSharpen::DoExecute(CDriver& driver, CProcHead& request, CImageLayout2D& input) {
  FilterOutput output =
      InstallOutput(driver, request, input.Format(), input.Width(), input.Height());
  output->CopyAttributes(input);

  // Writable, because the luminance method stores into the input.
  const Destination from = input.Pixels().Plane();
  const Destination to = output->Pixels().Plane();
  if (input.Format() == ibpfMono8) {
    Mono8(from, to);
  } else if (method_ == Method::kLuminance) {
    RGBx888Packed_YMethod(driver, from, to);
  } else {
    RGBx888Packed(from, to);
  }
  return output.Replace(input);
}

void CFltSharpen::RGBx888Packed_YMethod(CDriver& driver, Destination input, Destination output) {
  constexpr char kRoutine[] = "qx::CFltSharpen::RGBx888Packed_YMethod";
  const int width = input.width;
  const int height = input.height;
  // The 4:4:4 layout gives each chroma plane the full width, more than the half-width 4:2:2 planes
  // need.
  const BufferInstallationScope yuvUse(driver, yuvScratch_, ibpfYUV444Planar, width, height, false);
  const BufferInstallationScope rgbUse(driver, rgbScratch_, ibpfRGBx888Packed, width, height,
                                       false);
  const Image yuv = yuvScratch_.Pixels();
  const Destination rgb = rgbScratch_.Pixels().Plane();

  // Drops the fourth byte, as the conversion takes three-byte pixels. They fit in the lines of the
  // four-byte scratch image.
  CallPrimitive(kRoutine, ippiCopy_8u_AC4C3R, input, rgb);
  CallPrimitive(kRoutine, ippiRGBToYUV422_8u_C3P3R, rgb,
                {yuv.Plane(0), yuv.Plane(1), yuv.Plane(2)});
  // The input has served its purpose, and takes the sharpened luminance.
  Mono8(yuv.Plane(0), input);
  // Joins the sharpened luminance with the untouched chroma planes.
  CallPrimitive(kRoutine, ippiYUV422ToRGB_8u_P3AC4R, {input, yuv.Plane(1), yuv.Plane(2)}, output);
}

}  // namespace qx
