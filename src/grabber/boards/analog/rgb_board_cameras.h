// The two camera classes of the RGB board.
#pragma once

#include "grabber/cameras/non_standard_video_camera.h"
#include "grabber/cameras/standard_video_camera.h"

namespace qx {

class CRGBStdGreyCamera final : public CGreyStandardCamera {
 public:
  // With `scanStandardCheck` the colour standards pass through a decoder that samples at the rate
  // of ITU-601 only.
  CRGBStdGreyCamera(const CCameraContainer& container, bool scanStandardCheck)
      : CGreyStandardCamera(container), scanStandardCheck_(scanStandardCheck) {}

  CameraFormat GetFormat(const CaptureLists& lists) const override;
  int Prepare(CGrabberData& data, const CaptureLists& lists) const override;

 private:
  int CheckDecoderRate(const CaptureLists& lists, int scanRate_kHz) const;

  const bool scanStandardCheck_;
};

class CRGBNonStdGreyCamera final : public CGreyNonStandardCamera {
 public:
  using CGreyNonStandardCamera::CGreyNonStandardCamera;

  CameraFormat GetFormat(const CaptureLists& lists) const override;
  int Prepare(CGrabberData& data, const CaptureLists& lists) const override;
};

}  // namespace qx
