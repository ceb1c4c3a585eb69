// The I/O of the CameraLink boards: besides the software-controlled outputs, a real-time pulse
// generator (RTC) that can take over one of them.
#pragma once

#include "grabber/funcobj/board_io.h"

namespace qx {

class CameraLinkIO final : public BoardIO {
 public:
  using BoardIO::BoardIO;

  void CreateIOSubSystem(Names outputs, Names inputs) override;
  void AttachIOHandlers() override;
  void ProgramBoard() override;

 private:
  void CreateRtcFeatures(Names outputs);
  void RegisterCustomGPOutFeatures(CComponentRef outputTemplate) override;
  std::uint32_t InputLevels(std::uint32_t boardBits) const override;
  int GPOUTStateChanged(CComponentRef state) override;

  void CLCtrlModeHandler();
  void CLOutputHandler();
  void RTCPulseChanged();

  bool IsRtcInControl() const;
  // The generator's number for an output. A control line has the same one on both connectors.
  int RtcOutputCode(int output) const;

  CComponentRef startEvent_;
  CComponentRef period_;
  CComponentRef output_;
  CComponentRef width_;
  CComponentRef polarity_;
  CComponentRef divider_;
};

}  // namespace qx
