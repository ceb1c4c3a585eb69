// Turns a Bayer mosaic into the format that its step has chosen, with white balance, and measures
// new gains on request.
//
// The filters of all request slots share one engine, which keeps the gains that it was handed last.
#pragma once

#include <optional>

#include "bayer/bayer_mosaic_conversion.h"
#include "imageproc/base/filter_base.h"
#include "runtime/log/log_writer.h"

namespace qx {

enum class BayerConversionMode {
  kLinearInterpolation,
  kAdaptiveEdgeSensing,
  kAuto,  // for the step to resolve
  kPackedInterpolation,
  kLinearPacked,
};

// Whether the mode makes one line of colour out of two of the mosaic.
constexpr bool IsPackedMode(BayerConversionMode mode) {
  return mode == BayerConversionMode::kPackedInterpolation ||
         mode == BayerConversionMode::kLinearPacked;
}

// The packed RGB format for a mosaic of more than 8 bits; nothing for any other format.
std::optional<TImageBufferPixelFormat> DeepRGBFormatFor(TImageBufferPixelFormat mosaic);

enum class WhiteBalanceAoiMode { kCentered, kFull, kUseAoi };

struct WhiteBalance {
  Rgb<double> gains{1.0, 1.0, 1.0};
  double offset = 0.0;     // in sample units, after the gain
  double totalGain = 1.0;  // multiplies the three gains
};

class CFltBayer final : public CFltBase {
 public:
  struct Options {
    BayerConversionMode mode = BayerConversionMode::kLinearInterpolation;
    bool rawToPlanes = false;  // a mono output gets the four positions of the cell, not grey
    bool sharpenLuma = false;  // of a YUV422Packed output
    ChromaFactors chromaFactors;
  };

  explicit CFltBayer(BayerMosaicConversion& engine);

  void SetOptions(const Options& options) { options_ = options; }

  // The next run hands these values to the engine; if it calibrates, with the gains it measures.
  void SetWhiteBalance(const WhiteBalance& values, bool calibrate);
  // The next run converts with whatever the engine holds by then.
  void KeepEngineWhiteBalance();
  void SetWhiteBalanceAoi(WhiteBalanceAoiMode mode, const PixelArea& area);
  // The measured gains, without the total gain, once after each calibration.
  std::optional<Rgb<double>> TakeCalibrationResult();

  bool RequiresOutputBuffer() const override { return IsActive(); }

 private:
  bool IsInputFormatSupported(const CImageLayout2D& input) const override;
  CImageLayout2D& DoExecute(CDriver& driver, CProcHead& request, CImageLayout2D& input) override;

  void AdjustOutputFormatToInputDepth(const PixelFormatInfo& input);

  void SetNewGainOffset(const CImageLayout2D& input, const LogMsgWriter& log);
  void Calibrate(const CImageLayout2D& input, const LogMsgWriter& log);
  void UpdateWhiteBalanceAoi(int width, int height);
  void LoadEngine(const Rgb<double>& gains, int bits);
  void ApplyGain(const CImageLayout2D& input, const LogMsgWriter& log) const;

  void Convert(const CImageLayout2D& input, CImageLayout2D& output, const LogMsgWriter& log) const;
  void ConvertToMono(const TIMAGE& source, const TIMAGE& destination) const;
  void ConvertToPackedRGB(const TIMAGE& source, const TIMAGE& destination) const;
  void ConvertToPlanarRGB(const TIMAGE& source, const TIMAGE& destination) const;

  BayerMosaicConversion& engine_;
  Options options_;
  WhiteBalance whiteBalance_;
  bool gainsChanged_ = false;
  bool calibrate_ = false;
  std::optional<Rgb<double>> calibrationResult_;
  WhiteBalanceAoiMode aoiMode_ = WhiteBalanceAoiMode::kCentered;
  PixelArea aoi_;
};

}  // namespace qx
