// The steps "DarkCurrentFilter" and "FlatFieldFilter": each calibrates a correction image over a
// run of requests, corrects with it, and restores it from its record when settings were loaded.
#pragma once

#include "filters/correction/dark_current_filter.h"
#include "filters/correction/flat_field_filter.h"
#include "imageproc/steps/correction/calibration_countdown.h"
#include "imageproc/steps/image_proc_func.h"

namespace qx {

template <typename Filter>
class CPixelCorrectionFunc : public FilterStep<Filter> {
 public:
  int Prepare(CProcHead& request) override;
  int Execute(CProcHead& request) override;
  void Update() override;
  void Close() override { image_.layout.ReleaseBuffer(); }

 protected:
  // `className` is what its log messages start with.
  CPixelCorrectionFunc(CDriver& owner, std::string name, EntryIndex position,
                       std::string className);

  // Only for a filter that is not off.
  virtual void PrepareExtraSettings(Filter&, CComponentRef /*settings*/) {}

 private:
  // 0 if the filter can calibrate with images of this format; else the refusal, with its reason
  // logged and handed to the host.
  int CheckCalibrationFormat(const Filter& filter, TImageBufferPixelFormat format) const;
  bool Restore(const CalibrationPayload& payload);

  const EntryIndex position_;
  const std::string className_;
  typename Filter::SharedData image_;  // used under the chain lock
  CalibrationCountdown countdown_;
};

extern template class CPixelCorrectionFunc<CFltDarkCurrent>;
extern template class CPixelCorrectionFunc<CFltFlatField>;

class CDarkCurrentFunc final : public CPixelCorrectionFunc<CFltDarkCurrent> {
 public:
  explicit CDarkCurrentFunc(CDriver& owner);
};

class CFlatFieldFunc final : public CPixelCorrectionFunc<CFltFlatField> {
 public:
  explicit CFlatFieldFunc(CDriver& owner);

 private:
  void PrepareExtraSettings(CFltFlatField& filter, CComponentRef settings) override;
};

}  // namespace qx
