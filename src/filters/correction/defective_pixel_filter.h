// Finds the pixels of a sensor that are too bright or too dark and adds them to its step's list, or
// hides the listed ones behind their neighbours. Works in place.
#pragma once

#include "filters/correction/defect_list.h"
#include "filters/correction/records/record_bytes.h"
#include "imageproc/base/filter_base.h"
#include "runtime/log/log_writer.h"

namespace qx {

// The values of the step's "Mode".
enum class DefectivePixelMode {
  kOff,
  kReplace3x1Average,
  kReplace3x3Median,
  kResetCalibrationData,  // the step's business
  kCalibrateLeakyPixel,
  kCalibrateColdPixel,
};

constexpr bool IsCalibration(DefectivePixelMode mode) {
  return mode == DefectivePixelMode::kCalibrateLeakyPixel ||
         mode == DefectivePixelMode::kCalibrateColdPixel;
}

class CFltDefectivePixel final : public CFltBase {
 public:
  explicit CFltDefectivePixel(DefectList& defects);

  void SetMode(DefectivePixelMode mode) { mode_ = mode; }
  // How far a good pixel may lie above the local mean in grey values, and below it in per cent.
  void SetLimits(std::uint8_t leakyLimit, std::uint8_t coldPercentage) {
    leakyLimit_ = leakyLimit;
    coldPercentage_ = coldPercentage;
  }
  // Adds the pixels of a defective-pixel record to the list.
  void SetCalibrationData(RecordBytes payload);

  // Not while there is nothing to replace.
  bool IsActive() const override;
  bool RequiresOutputBuffer() const override { return false; }

 private:
  CImageLayout2D& DoExecute(CDriver& driver, CProcHead& request, CImageLayout2D& input) override;
  void ReplaceDefectivePixels(CImageLayout2D& input, const LogMsgWriter& log) const;
  void DetectDefectivePixels(const CImageLayout2D& input, const LogMsgWriter& log);
  bool Replaces() const;

  DefectList& defects_;
  DefectivePixelMode mode_ = DefectivePixelMode::kOff;
  std::uint8_t leakyLimit_ = 0;
  std::uint8_t coldPercentage_ = 15;
};

}  // namespace qx
