// Corrects one line of pixels in place, each with its own value of the correction image. `bits` is
// the depth of the pixel format, and `max` below is the largest value of that depth.
#pragma once

#include <cstdint>
#include <span>

namespace qx {

// min(max, pixel x gain >> bits), exact for every pixel and gain. `Gain` is std::uint32_t, or
// std::uint16_t where all gains fit: the result is the same, and half as much memory is read.
template <typename Sample, typename Gain>
void FlatFieldCorrect(std::span<Sample> pixels, const Gain* gains, int bits);

// Limits the product to `minimumGain`, which must not be 0, and stretches that range to 0 .. max.
template <typename Sample, typename Gain>
void FlatFieldCorrectScaled(std::span<Sample> pixels, const Gain* gains, int bits,
                            std::uint32_t minimumGain) {
  // Multiplying by this rounded-up quotient divides exactly: its error, times a 16-bit sample,
  // stays below 1 / minimumGain.
  constexpr int kFractionBits = 48;
  const std::uint64_t max = (1 << bits) - 1;
  const std::uint64_t stretch = (max << kFractionBits) / minimumGain + 1;
  for (Sample& pixel : pixels) {
    const std::uint64_t product = std::uint64_t{pixel} * *gains++ >> bits;
    const auto limited = static_cast<Sample>(product < minimumGain ? product : minimumGain);
    pixel = static_cast<Sample>(limited * stretch >> kFractionBits);
  }
}

// pixel - deviation, limited to 0 .. max. The deviations are signed.
void DarkCurrentCorrect(std::span<std::uint8_t> pixels, const std::uint32_t* deviations, int bits);
void DarkCurrentCorrect(std::span<std::uint16_t> pixels, const std::uint32_t* deviations, int bits);

}  // namespace qx
