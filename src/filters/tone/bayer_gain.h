// Gains and offsets for each of the four positions of a Bayer cell, applied to a mosaic in place
// and in parallel. The 8u forms take Mono8, the 16u forms Mono10 to Mono16. A parity outside 0 to 3
// changes nothing. A failing primitive raises EImageProcessing.
#pragma once

#include <array>

#include "qx/image.h"

namespace qx {

// Red, the green of the red lines, blue, the green of the blue lines.
template <typename T>
using BayerValues = std::array<T, 4>;

// Gains fall to sixteenths, and are limited to 255 and 65535 of them. The last width % 4 pixels of
// a line are truncated, all others rounded.
void ApplyBayerGain_8u(const Image& mosaic, int parity, const BayerValues<double>& gains);
void ApplyBayerGain_16u(const Image& mosaic, int parity, const BayerValues<double>& gains);

// Offsets are in sample units; the results saturate.
void ApplyBayerOffset_8u(const BayerValues<int>& offsets, const Image& mosaic, int parity);
void ApplyBayerOffset_16u(const BayerValues<int>& offsets, const Image& mosaic, int parity);

}  // namespace qx
