// The board for monochrome analog cameras: four composite inputs, digitised with ten bits.
#pragma once

#include <utility>

#include "grabber/boards/analog/analog_board.h"

namespace qx {

class CGGFunc final : public AnalogBoard {
 public:
  // CreateData makes this type for each record, which is what the casts from CGrabberData rely on.
  struct CGGData : AnalogData {
    double gain_dB = 0.0;
    int offset_mV = 0;
  };
  // Defined beside its tables in the source file; public so that the constants there can name it.
  struct Model;

  CGGFunc(CDriver& owner, CQxSDK& sdk);

 private:
  void CreateFeatures();
  void InitBoard() override;
  std::unique_ptr<CFuncObjData> CreateData() override { return std::make_unique<CGGData>(); }
  CaptureImage PrepareCapture(CProcHead& request, CGrabberData& data,
                              const CaptureLists& lists) override;
  TRequestResult ApplyRequestSettings(const CGrabberData& data) override;
  void SetVisibleConnectorProperties(CComponentRef connector) override;
  void ProgramSyncOutputs(const SyncPulses& pulses) override;

  // Must stay declared before model_, whose initialiser reads it.
  const bool isOkran_;
  // Refers to one of two constant tables that outlive the board.
  const Model& model_;

  // The worker's own.
  Programmed<std::pair<SignalEdge, SignalEdge>> syncEdges_;
  Programmed<double> gain_;
  Programmed<int> offset_;
};

}  // namespace qx
