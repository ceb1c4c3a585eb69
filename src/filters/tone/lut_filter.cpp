/*
 * Runs the image through the lookup tables in place, or logs an error if the tables have no type
 * to apply. The filter itself raises nothing in that case.
 */
#include "filters/tone/lut_filter.h"

#include "driver/driver.h"
#include "formatconvert/routines/sample_order.h"

namespace qx {
namespace {

// Serves the error messages only; the choice of name has no effect on how the tables are applied.
const char* RoutineFor(const PixelFormatInfo& info) {
  if (SamplesPerPixel(info) != 3) return "qx::CFltLUT::DoExecute";
  return info.bitDepth > 8 ? "qx::CFltLUT::Process_16u_C3_Data" : "qx::CFltLUT::Process_8u_C3_Data";
}

}  // namespace

CFltLUT::CFltLUT() : CFltBase("LUT", false) {
  RegisterInputFormats({ibpfMono8, ibpfMono10, ibpfMono12, ibpfMono14, ibpfMono16, ibpfBGR888Packed,
                        ibpfRGB888Packed, ibpfRGBx888Packed, ibpfRGB101010Packed,
                        ibpfRGB121212Packed, ibpfRGB141414Packed, ibpfRGB161616Packed,
                        ibpfYUV444_UYVPacked, ibpfYUV444_UYV_10Packed, ibpfYUV444Packed,
                        ibpfYUV444_10Packed});
}

CImageLayout2D& CFltLUT::DoExecute(CDriver& driver, CProcHead&, CImageLayout2D& input) {
  // Without a type the pixels stay unchanged and the input is still returned, so later stages
  // receive the image as it came. The two messages tell an unsupported interpolation from an
  // unsupported mode.
  if (tables_->Type()) {
    tables_->Apply(input.Pixels());
  } else if (tables_->mode == LutMode::kInterpolated) {
    driver.Log().writeError("%s(%d): Unsupported LUT interpolation mode(%d).\n",
                            RoutineFor(input.Info()), __LINE__,
                            static_cast<int>(tables_->interpolation));
  } else {
    driver.Log().writeError("%s(%d): Unsupported LUT mode(%d).\n", RoutineFor(input.Info()),
                            __LINE__, static_cast<int>(tables_->mode));
  }
  return input;
}

}  // namespace qx
