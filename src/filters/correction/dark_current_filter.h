// Removes the fixed pattern from a sensor's dark signal. Calibrating finds each pixel's deviation
// from the mean of its colour, so the corrected image keeps the mean dark level.
#pragma once

#include "filters/correction/pixel_correction_filter.h"

namespace qx {

class CFltDarkCurrent final : public CFltPixelCorrectionBase {
 public:
  using SharedData = CorrectionImage;
  static constexpr CorrectionStorage kStorage{device_specific_entry::kDarkCurrentFilterParameter,
                                              StoredAs::kSigned};

  explicit CFltDarkCurrent(SharedData& shared)
      : CFltPixelCorrectionBase(shared, "DarkCurrent", kStorage) {}

 private:
  void Correct(const LogMsgWriter& log, CImageLayout2D& input) override;
  void CalculateCorrectionImageGrey(const LogMsgWriter& log, std::uint32_t fullScale) override;
  void CalculateCorrectionImageBayer(int parity, std::uint32_t fullScale) override;
};

}  // namespace qx
