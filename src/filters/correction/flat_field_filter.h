// Evens out the sensitivity of a sensor's pixels. Calibrating finds for each the gain that brings
// it to the mean of its colour; a gain has as many fraction bits as the calibration images had
// bits.
#pragma once

#include <array>

#include "filters/correction/pixel_correction_filter.h"

namespace qx {

// Any other value leaves a full frame as it is.
enum class FlatFieldCorrectionMode { kDefault, kScaled };

class CFltFlatField final : public CFltPixelCorrectionBase {
 public:
  struct SharedData : CorrectionImage {
    std::uint32_t minimumGain = 0;  // of the last grey calibration
  };
  static constexpr CorrectionStorage kStorage{device_specific_entry::kFlatFieldFilterParameter,
                                              StoredAs::kUnsigned};

  explicit CFltFlatField(SharedData& shared)
      : CFltPixelCorrectionBase(shared, "FlatField", kStorage), minimumGain_(shared.minimumGain) {}

  void SetCorrectionMode(FlatFieldCorrectionMode mode) { correctionMode_ = mode; }

 private:
  void Correct(const LogMsgWriter& log, CImageLayout2D& input) override;
  void CalculateCorrectionImageGrey(const LogMsgWriter& log, std::uint32_t fullScale) override;
  void CalculateCorrectionImageBayer(int parity, std::uint32_t fullScale) override;

  std::uint32_t CalculateMean() const;
  std::array<std::uint32_t, kColourCount> CalculateChannelMeans(int parity) const;

  FlatFieldCorrectionMode correctionMode_ = FlatFieldCorrectionMode::kDefault;
  std::uint32_t& minimumGain_;
};

}  // namespace qx
