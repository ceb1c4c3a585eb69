// What the flat-field and dark-current filters share: summing the images of a calibration run,
// storing its result, and laying the correction image over an input. They work in place.
#pragma once

#include <cstdint>
#include <span>

#include "filters/correction/correction_image.h"
#include "filters/correction/records/calibration_data.h"
#include "filters/correction/sensor_image.h"
#include "imageproc/base/filter_base.h"
#include "imageproc/base/line_blocks.h"

namespace qx {

// The first four are the values of the step's "Mode"; its countdown makes the others.
enum class PixelCorrectionMode {
  kOff,
  kOn,
  kCalibrate,  // adds the image
  kTransmitCorrectionData,
  kLastImage,   // adds it, and the run ends
  kFirstImage,  // adds it; the run's first to be prepared
  kOnlyImage,   // is both
};

// What a request's filter is to do. Requests can reach the filter in another order than they were
// prepared in, so an image also names the calibration run that it belongs to.
struct CalibrationRole {
  PixelCorrectionMode mode;
  std::uint64_t run = 0;  // counted from 1; 0 when the mode does not calibrate
};

// Where and how a filter's correction image is stored.
struct CorrectionStorage {
  EntryIndex recordId;
  StoredAs type;
};

class CFltPixelCorrectionBase : public CFltBase {
 public:
  void SetMode(CalibrationRole role) { role_ = role; }
  // Whether the image belongs to a calibration run that has ended, or given way to a newer one. It
  // must not be run then: it would start sums that no last image ends.
  bool ComesTooLate() const;
  // After the image has run: whether the step is to finish its run now.
  bool EndsCalibration() const;

  // Turns the sums, if there are any, into correction values and stores those. They take their
  // depth, colours and place on the sensor from `lastImage`.
  void FinishCalibration(CDriver& driver, const CImageLayout2D& lastImage);

  bool RequiresOutputBuffer() const override { return false; }

 protected:
  // The two green positions of a mosaic are calibrated together.
  enum Colour { kRed, kGreen, kBlue, kColourCount };

  CFltPixelCorrectionBase(CorrectionImage& image, std::string name, CorrectionStorage storage);

  // Mode "On".
  virtual void Correct(const LogMsgWriter& log, CImageLayout2D& input) = 0;
  // These turn the averaged image into correction values. `fullScale` is 2 ^ depth.
  virtual void CalculateCorrectionImageGrey(const LogMsgWriter& log, std::uint32_t fullScale) = 0;
  virtual void CalculateCorrectionImageBayer(int parity, std::uint32_t fullScale) = 0;

  // Calls `kernel(pixels, correction values)` for every line of the input, in parallel.
  template <typename Kernel>
  void CorrectLines(const LogMsgWriter& log, const char* routine, CImageLayout2D& input,
                    const Kernel& kernel) {
    const Overlay overlay = OverlayForCorrection(input);
    if (ForEachLineOver(input, overlay, kernel)) return;
    RefuseSampleSize(log,
                     "%s: Invalid value for parameter bytesPerPixel during calculation: %d. Can't "
                     "process data\n",
                     routine, input);
  }

  // Calls `visit(value, colour)` for every value of a view of the correction image, one after the
  // other.
  template <typename Value, typename Visit>
  static void ForEachMosaicValue(ImageView<Value> values, int parity, const Visit& visit) {
    constexpr Colour kColourOfPosition[] = {kGreen, kRed, kBlue, kGreen};
    for (int y = 0; y < values.height; ++y) {
      for (int x = 0; x < values.width; ++x) {
        visit(values.Row(y)[x], kColourOfPosition[(parity ^ (x & 1) ^ 2 * (y & 1)) & 3]);
      }
    }
  }

  // The values that belong to the lines of an input.
  struct Overlay {
    const std::uint32_t* Row(int y) const { return values.Row(y & rowMask); }

    ImageView<const std::uint32_t> values;  // from the input's first pixel on
    int rowMask;                            // in line form one or two rows serve all lines
  };
  // Raises unless there are correction values of the input's form for all of its pixels.
  Overlay OverlayForCorrection(const CImageLayout2D& input);

  CorrectionImage& image_;

 private:
  template <typename Kernel>
  static bool ForEachLineOver(CImageLayout2D& input, const Overlay& overlay, const Kernel& kernel) {
    return VisitSamples(input, [&](auto pixels) {
      ForEachLine(pixels.width, pixels.height,
                  [&](int y) { kernel(std::span(pixels.Row(y), pixels.width), overlay.Row(y)); });
    });
  }

  CImageLayout2D& DoExecute(CDriver& driver, CProcHead& request, CImageLayout2D& input) final;

  bool Calibrates() const;
  void JoinRun();
  void SumCorrectionData(const CImageLayout2D& input, CDriver& driver);
  void PrepareCorrectionLayout(const CImageLayout2D& input, CDriver& driver);
  bool AverageCorrectionLayout(const LogMsgWriter& log);
  void StoreCorrectionData(CDriver& driver) const;
  void CopyCorrectionImage(const LogMsgWriter& log, CImageLayout2D& input);
  Overlay CheckSrcLayoutIntersection(const CImageLayout2D& input);
  [[noreturn]] void RefuseSampleSize(const LogMsgWriter& log, const char* wording,
                                     const char* routine, const CImageLayout2D& input) const;

  const CorrectionStorage storage_;
  CalibrationRole role_{PixelCorrectionMode::kOff};
};

}  // namespace qx
