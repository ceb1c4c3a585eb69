// What the boards for digital cameras, parallel and CameraLink, have in common.
#pragma once

#include "grabber/funcobj/okran_func_obj.h"

namespace qx {

struct DigitalInputData : CGrabberData {
  // Takes the entries that both kinds of description have. `area` is the part of the sensor to
  // capture; the board stores lines in groups of four pixels.
  void Read(CComponentRef description, const Rectangle& area);

  int pixelsPerCycle = 1;
  int bitsPerPixel = 8;
  ScanMode scanMode = ScanMode::kArea;
  CameraFormat cameraFormat = CameraFormat::kMono;
  std::optional<int> bayerParity;  // of the area's first pixel; only a Bayer camera has one
};

class DigitalInputBoard : public COkranFuncObj {
 protected:
  using COkranFuncObj::COkranFuncObj;

  // With the transfer formats and the limits of the area.
  CComponentRef CreateBase();
  void InitBoard() override;

  // For "PixelFormat" "Auto": the format that suits the camera, and of those the steps.
  static TImageBufferPixelFormat ChooseTransferFormat(const CProcHead& request,
                                                      const DigitalInputData& data);
  static TImageBufferPixelFormat PixelFormatFromBitsPerPixel(int bitsPerPixel);
};

}  // namespace qx
