// Works out a table with one output for every input of a mapping.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "imageproc/steps/lut/lut_entries.h"

namespace qx {

// (1 + alpha) x input^(1 / gamma) - alpha. With a linear start, a straight line leads from 0 to the
// curve at `startThreshold`.
struct GammaCurve {
  double gamma = 1;
  double alpha = 0;
  GammaMode mode = GammaMode::kStandard;
  int startThreshold = 0;
};

std::vector<std::int32_t> CalculateGammaLUT(const GammaCurve& curve, LutMapping mapping);

// Between the first `count` pairs, as far as both lists reach; Cubic takes all pairs. Inputs
// outside them keep their brightness. Raises EImageProcessing when Cubic has fewer than two.
std::vector<std::int32_t> CalculateInterpolatedLUT(std::span<const int> inputs,
                                                   std::span<const int> outputs, int count,
                                                   LutInterpolation interpolation,
                                                   LutMapping mapping);

}  // namespace qx
