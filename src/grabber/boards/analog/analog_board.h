// What the boards for analog cameras, grey and RGB, have in common: the digitiser's timing and the
// sync outputs.
#pragma once

#include "grabber/boards/analog/analog_data.h"
#include "grabber/boards/analog/sync_outputs.h"
#include "grabber/funcobj/okran_func_obj.h"

namespace qx {

class AnalogBoard : public COkranFuncObj {
 protected:
  struct Limits {
    int maxScanRate_kHz;
    int maxWidth;
    int defaultWidth;
  };

  static constexpr char kGainDoc[] = "A floating point property to define the gain in dB";

  using COkranFuncObj::COkranFuncObj;

  // On any thread, and only while the board is open.
  virtual void ProgramSyncOutputs(const SyncPulses& pulses) = 0;
  void InitBoard() override { ApplySyncOutputs(syncOutputs_); }

  // For a board's constructor.
  CComponentRef CreateBase(const Limits& limits);
  void CreateConnector(Dictionary outputs);
  void CreateIOSubSystem(BoardIO::Names outputs, BoardIO::Names inputs,
                         const SyncOutputsSpec& syncOutputs);

  // For ApplyRequestSettings. `format` is one of the SDK's video formats.
  // A new one resets the windows and clocks, which the next ApplyTiming therefore sends again.
  void ChangeVideoFormat(SdkCameraCode format, const AnalogData& data);
  // False when the board refused a value.
  bool ApplyTiming(const AnalogData& data);
  // These two program the board whether or not anything has changed.
  void SetVideoFormat(SdkCameraCode format, const AnalogData& data);
  void SetScanRate(const AnalogData& data);

 private:
  void ApplySyncOutputs(CComponentRef list);

  CComponentRef syncOutputs_;

  // The worker's own.
  Programmed<SignalEdge> pixelClockOutput_;
  struct {
    Programmed<LineWindow> fieldGate;
    Programmed<LineWindow> clamp;
    Programmed<int> scanRate;
    Programmed<int> lineFrequency;
  } timing_;
};

}  // namespace qx
