// The step "DefectivePixelsFilter": owns the device's list of defective pixels, gathers it from
// calibrations, stored settings and the device, and shows it in the setting of every frame.
#pragma once

#include <map>

#include "filters/correction/defective_pixel_filter.h"
#include "imageproc/steps/image_proc_func.h"

namespace qx {

class CDefectivePixelsFunc final : public FilterStep<CFltDefectivePixel> {
 public:
  explicit CDefectivePixelsFunc(CDriver& owner);

  int Prepare(CProcHead& request) override;
  int Execute(CProcHead& request) override;
  void Update() override;

 private:
  // The state in which a setting's list was last seen to show the defects.
  struct Shown {
    int changeStamp = 0;
    std::uint64_t revision = 0;
    bool operator==(const Shown&) const = default;
  };

  void AddDeviceMethods(CComponentRef list);
  void RepublishIfChanged(CComponentRef list);

  // These work on the list that their argument lies in.
  void PublishDefectList(CComponentRef entry) const;
  void ResetCalibrationData(CComponentRef entry);
  int ReadFromDevice(CalledMethod method);
  int WriteToDevice(CalledMethod method);
  int DefectivePixelsPropHandler(UParam* component);

  DefectList defects_;
  std::map<HComponent, Shown> shown_;  // by the step's list in each setting; under the chain lock
};

}  // namespace qx
