// The camera class "Digital": a camera with a parallel digital output.
#pragma once

#include "grabber/cameras/camera.h"

namespace qx {

class CDigitalCamera : public CCamera {
 public:
  explicit CDigitalCamera(const CCameraContainer& container) : CCamera("Digital", container) {}

  void CreateBase(CComponentRef templateList) override;
  CameraFormat GetFormat(const CaptureLists& lists) const override;
  void SetVisibleProperties(CComponentRef description) const override;

 private:
  void CreateProperties(CComponentRef templateList);
  void FormatChanged(CComponentRef format) const { UpdateBayerParityVisibility(format); }
};

}  // namespace qx
