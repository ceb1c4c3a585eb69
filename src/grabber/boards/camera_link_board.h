// The CameraLink boards: one has two connectors, which a Medium camera takes together, and one has
// a single connector.
#pragma once

#include <atomic>

#include "grabber/boards/digital_input_board.h"
#include "qx/tap_geometry.h"

namespace qx {

class CCLFunc final : public DigitalInputBoard {
 public:
  static constexpr int kDefaultBaudRate = 9600;

  struct CCLData : DigitalInputData {
    bool dataValid = false;
    bool lineCounter = false;
    int serialBaudRate = kDefaultBaudRate;
    int tapsXGeometry = kTaps1X;
    int tapsYGeometry = kTaps1Y;
  };

  CCLFunc(CDriver& owner, CQxSDK& sdk);

 private:
  void CreateBase();

  std::unique_ptr<CFuncObjData> CreateData() override { return std::make_unique<CCLData>(); }
  CaptureImage PrepareCapture(CProcHead& request, CGrabberData& data,
                              const CaptureLists& lists) override;
  TRequestResult ApplyRequestSettings(const CGrabberData& data) override;
  TRequestResult SetTaps(int pixelsPerCycle, int bitsPerPixel);

  void UpdateSetting(CComponentRef description, CComponentRef setting) override;
  void SetVisibleConnectorProperties(CComponentRef connector) override;
  void SetSerialSettings(CComponentRef baudRate);

  const bool hasSecondConnector_;
  // As the handler of "SerialPortBaudRate" last set it, on any thread.
  std::atomic<int> serialBaudRate_ = kDefaultBaudRate;

  // The worker's own. Set until a request whose camera the board can take has been programmed.
  bool programAll_ = true;
  Programmed<int> tapCode_;
  Programmed<bool> dataValid_;
  Programmed<bool> lineCounter_;
};

}  // namespace qx
