// The board for a camera with a parallel digital output.
#pragma once

#include "grabber/boards/digital_input_board.h"

namespace qx {

class CDIGFunc final : public DigitalInputBoard {
 public:
  struct CDIGData : DigitalInputData {
    // The three edges stay kNone until CDIGCamera::Prepare has read them. The board programs kNone
    // in the same way as a falling edge.
    SignalEdge frameSync = SignalEdge::kNone;
    SignalEdge lineSync = SignalEdge::kNone;
    SignalEdge pixelClock = SignalEdge::kNone;
  };

  CDIGFunc(CDriver& owner, CQxSDK& sdk);

 private:
  // Prepare, PrepareCapture and ApplyRequestSettings cast their record to CDIGData without a
  // check, so this must not return another type.
  std::unique_ptr<CFuncObjData> CreateData() override { return std::make_unique<CDIGData>(); }
  CaptureImage PrepareCapture(CProcHead& request, CGrabberData& data,
                              const CaptureLists& lists) override;
  TRequestResult ApplyRequestSettings(const CGrabberData& data) override;
  const char* InitFailureWording() const override;
  void SetVisibleConnectorProperties(CComponentRef connector) override;
  bool SetTaps(const CDIGData& data);

  // The worker's own.
  Programmed<int> cameraCode_;
  Programmed<SignalEdge> pixelClock_;
};

}  // namespace qx
