// The list "SyncOutputs": the HD and VD pulses that an analog board can send to its camera. They
// have nothing to do with requests; the board is programmed by whichever thread changes them.
#pragma once

#include "grabber/sdk/sdk_kernel.h"
#include "runtime/property/component_ref.h"

namespace qx {

enum class SyncOutMode { kOff, kNonInterlaced, kInterlaced };

// In what the list differs from board to board.
struct SyncOutputsSpec {
  const char* handlerName;
  const char* vdName;
  const char* hdName;
  ComponentFlags flags;  // of the properties
  bool canInterlace;
};

// What the list asks for.
struct SyncPulses {
  // Of a VD period: a field, or with interlacing the two of a frame.
  int Lines() const;
  double VdLowLines() const { return Lines() * vdLow_pc / 100.0; }
  // Sets the board's timing generator going. What `vdLines` counts depends on the board.
  void Generate(const SdkKernel& kernel, int vdLines) const;

  SyncOutMode mode;
  int hdFrequency;
  double hdLow_pc;
  double vdFrequency;
  double vdLow_pc;
};

// Returns the new list.
CComponentRef CreateSyncOutputs(CComponentRef ioList, const SyncOutputsSpec& spec);
SyncPulses ReadSyncPulses(CComponentRef syncOutputs);
// Hides what has no meaning in that mode.
void ShowSyncOutputs(CComponentRef syncOutputs, SyncOutMode mode);

}  // namespace qx
