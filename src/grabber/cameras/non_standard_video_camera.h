// The camera class "NonStandard": an analog camera whose timing and sync signals the user states.
#pragma once

#include "grabber/cameras/analog_camera.h"

namespace qx {

// The signal that carries the sync pulses, in the board's own numbering.
enum class SyncSource { kAuto, kRed, kGreen, kBlue, kExternal };

class CGreyNonStandardCamera : public CAnalogCamera {
 public:
  explicit CGreyNonStandardCamera(const CCameraContainer& container)
      : CAnalogCamera("NonStandard", container) {}

  void CreateBase(CComponentRef templateList) override;
  void SetVisibleProperties(CComponentRef description) const override;
  void UpdateProps(CComponentRef description) const override;
};

}  // namespace qx
