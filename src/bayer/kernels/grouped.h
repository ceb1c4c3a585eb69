// Bilinear demosaicing of 8-bit mosaics with gains in steps of 1/32, on the calling thread.
//
// The inner pixels are converted in groups, which round before the gain; all others singly, which
// round after it. The kernels are portable: "MMX" and "SSE2" stand for where the groups lie. The
// SSE2 kernels share one set of constants and hold a process-wide lock, and no other, as they run.
#pragma once

#include "bayer/kernels/mosaic.h"

namespace qx::bayer {

// The fourth byte becomes 0 in groups and keeps its value elsewhere.
void LinearInterpolationRGBx888MMX(const Mosaic<std::uint8_t>& mosaic, const Rgb<double>& gains,
                                   ImageView<std::uint8_t> out);
void LinearInterpolationRGBx888SSE2(const Mosaic<std::uint8_t>& mosaic, const Rgb<double>& gains,
                                    ImageView<std::uint8_t> out);

struct YUVSettings {
  Rgb<double> gains;
  double uFactor;
  double vFactor;
  bool sharpenLuma;
};

// Even columns carry their own U and odd columns their own V; nothing is averaged over a pair.
void ConvertToYUV422MMX(const Mosaic<std::uint8_t>& mosaic, const YUVSettings& settings,
                        ImageView<std::uint8_t> out);
void ConvertToYUV422SSE2(const Mosaic<std::uint8_t>& mosaic, const YUVSettings& settings,
                         ImageView<std::uint8_t> out);
void ConvertToYUV422Singly(const Mosaic<std::uint8_t>& mosaic, const YUVSettings& settings,
                           ImageView<std::uint8_t> out);

// Applies (-1, 4, -1) / 2 to the luma of a YUV422Packed row, repeating the end pixels.
void SharpenLumaRow(std::uint8_t* row, int width);

}  // namespace qx::bayer
