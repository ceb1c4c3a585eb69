// The step "ColorProcessing": turns a Bayer mosaic into a colour image, a grey image or four
// planes, and sharpens the result on request.
//
// The slots share the engine and the scratch images, which only Execute uses.
#pragma once

#include "bayer/bayer_mosaic_conversion.h"
#include "imageproc/steps/bayer/bayer_settings.h"
#include "imageproc/steps/bayer/bayer_white_balance.h"
#include "imageproc/steps/image_proc_func.h"

namespace qx {

class CBayerConversionFunc final : public CImageProcFunc {
 public:
  explicit CBayerConversionFunc(CDriver& owner,
                                ColorProcessing defaultProcessing = ColorProcessing::kAuto);

  // Turns whatever is raised, also further up the chain, into kErrInternal.
  int Prepare(CProcHead& request) override;
  int Execute(CProcHead& request) override;
  int QueryOutputFormatExecute(CProcHead& request) override;
  void Close() override;

 private:
  struct CData;

  std::unique_ptr<CFuncObjData> CreateData() override;
  int PrepareFilters(CProcHead& request);
  void RunFilters(CProcHead& request, CData& data);

  static std::intptr_t BayerConversionPropChangedStub(HComponent method, std::size_t paramCount,
                                                      const UParam* context,
                                                      std::size_t contextCount, UParam* params);
  void PropertyChanged(CComponentRef changed);

  BayerMosaicConversion engine_;
  CImageLayout2D yuvScratch_{ibpfYUV444Planar};
  CImageLayout2D rgbScratch_{ibpfRGBx888Packed};
  const SlotWhiteBalance::CalibratingSlot calibrating_ =
      std::make_shared<std::atomic<const SlotWhiteBalance*>>();
};

}  // namespace qx
