// The camera class "CameraLink". Its handlers keep depth, taps and tap geometry consistent: each
// narrows the choices of the properties that depend on it.
#pragma once

#include "grabber/cameras/camera.h"

namespace qx {

namespace description_entry {
enum : EntryIndex { kDataValid = 14, kTapsXGeometry = 29, kTapsYGeometry = 30 };
}

enum class DataValid { kActive, kInActive };

class CCameraLinkCamera : public CCamera {
 public:
  explicit CCameraLinkCamera(const CCameraContainer& container)
      : CCamera("CameraLink", container) {}

  void CreateBase(CComponentRef templateList) override;
  CameraFormat GetFormat(const CaptureLists& lists) const override;
  void SetVisibleProperties(CComponentRef description) const override;
  void SetDefaultProps(CComponentRef description) const override;
  // Gives a file with several taps but no geometry the plain one.
  void CheckConsistency(CComponentRef description, CComponentRef stored) const override;

 private:
  void CreateProperties(CComponentRef templateList);

  // Each takes any entry of a description.
  void FormatChanged(CComponentRef entry) const { UpdateBayerParityVisibility(entry); }
  void BitsPerPixelChanged(CComponentRef entry) const;
  void PixelsPerCycleChanged(CComponentRef entry) const;
  void ScanModeChanged(CComponentRef entry) const;
  void TapsXGeometryChanged(CComponentRef entry) const;
  void UpdateVideoOut(CComponentRef entry) const;
};

}  // namespace qx
