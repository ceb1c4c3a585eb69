// The camera class "Standard": an analog camera that follows a broadcast standard, from which its
// whole timing is derived.
#pragma once

#include "grabber/cameras/analog_camera.h"

namespace qx {

enum class VideoStandard { kCcir, kRs170, kPal, kNtsc };
enum class ScanStandard { kItu601, kSquare, kUser };

constexpr bool IsColourStandard(VideoStandard standard) {
  return standard == VideoStandard::kPal || standard == VideoStandard::kNtsc;
}

class CStandardVideoCamera : public CAnalogCamera {
 public:
  struct LineTiming {
    int lineFrequency;  // in Hz
    InterlacedType interlacedType;
    double clampStart;  // in seconds from the start of the line
  };

  static constexpr int kItu601Rate_kHz = 13500;

  static const LineTiming& LineTimingOf(VideoStandard standard);

  void CreateBase(CComponentRef templateList) override;
  void SetVisibleProperties(CComponentRef description) const override;
  void UpdateProps(CComponentRef description) const override;

 protected:
  using CAnalogCamera::CAnalogCamera;
};

class CGreyStandardCamera : public CStandardVideoCamera {
 public:
  explicit CGreyStandardCamera(const CCameraContainer& container)
      : CStandardVideoCamera("Standard", container) {}
};

}  // namespace qx
