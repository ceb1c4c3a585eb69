// Adds a master offset to every sample, then applies each channel's gain and offset, in place. The
// knee is the format's largest value, at which all results are clipped.
#pragma once

#include <array>

#include "imageproc/base/filter_base.h"

namespace qx {

class CFltGainOffsetKnee final : public CFltBase {
 public:
  // Grey, red or Y; green or U; blue or V; the green of a mosaic's blue lines.
  static constexpr int kChannelCount = 4;

  // Offsets are in percent of the format's largest value.
  struct Settings {
    std::array<double, kChannelCount> gains{1, 1, 1, 1};
    double masterOffset_pc = 0;
    std::array<double, kChannelCount> offsets_pc{};
  };

  CFltGainOffsetKnee();

  void SetSettings(const Settings& settings) { settings_ = settings; }
  bool RequiresOutputBuffer() const override { return false; }

 private:
  CImageLayout2D& DoExecute(CDriver& driver, CProcHead& request, CImageLayout2D& input) override;

  Settings settings_;
};

}  // namespace qx
