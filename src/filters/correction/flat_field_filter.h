// Evens out the sensitivity of a sensor's pixels. Calibrating finds for each the gain that brings
// it to the mean of its colour; a gain has as many fraction bits as the calibration images had
// bits.
#pragma once

#include <array>
#include <vector>

#include "filters/correction/pixel_correction_filter.h"

namespace qx {

// Any other value leaves a full frame as it is.
enum class FlatFieldCorrectionMode { kDefault, kScaled };

class CFltFlatField final : public CFltPixelCorrectionBase {
 public:
  struct SharedData : CorrectionImage {
    // The gains in the order of `Values()`, in 16 bits, or null while one of them needs more or
    // there are none to correct with. Correcting reads half as much memory with them. They are
    // narrowed again, under the chain lock, after every change of the gains.
    const std::uint16_t* NarrowGains();

    std::uint32_t minimumGain = 0;  // of the last grey calibration

   private:
    std::vector<std::uint16_t> narrowGains_;
    std::uint64_t narrowedAt_ = ~std::uint64_t{0};  // the count of changes then
  };
  static constexpr CorrectionStorage kStorage{device_specific_entry::kFlatFieldFilterParameter,
                                              StoredAs::kUnsigned};

  explicit CFltFlatField(SharedData& shared)
      : CFltPixelCorrectionBase(shared, "FlatField", kStorage), shared_(shared) {}

  void SetCorrectionMode(FlatFieldCorrectionMode mode) { correctionMode_ = mode; }

 private:
  void Correct(const LogMsgWriter& log, CImageLayout2D& input) override;
  // Calls `kernel(pixels, gains)` with the narrow gains where there are such.
  template <typename Kernel>
  void CorrectWithGains(const LogMsgWriter& log, CImageLayout2D& input, const Kernel& kernel);
  void CalculateCorrectionImageGrey(const LogMsgWriter& log, std::uint32_t fullScale) override;
  void CalculateCorrectionImageBayer(int parity, std::uint32_t fullScale) override;

  std::uint32_t CalculateMean() const;
  std::array<std::uint32_t, kColourCount> CalculateChannelMeans(int parity) const;

  FlatFieldCorrectionMode correctionMode_ = FlatFieldCorrectionMode::kDefault;
  SharedData& shared_;
};

}  // namespace qx
