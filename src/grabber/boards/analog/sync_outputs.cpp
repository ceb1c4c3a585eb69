/*
 * Builds the property list for the HD and VD pulses, reads it back into a plain SyncPulses value
 * and turns that into settings for the board's timing generator. Creating, reading and hiding find
 * the properties through the same two index enums, so these must change together. Frequencies are
 * in hertz and low parts in percent of a period.
 */
#include "grabber/boards/analog/sync_outputs.h"

#include "runtime/property/property_builder.h"
#include "runtime/property/walkers.h"

namespace qx {
namespace {

enum SyncEntry : EntryIndex { kMode, kVdOut, kHdOut };
enum PulseEntry : EntryIndex { kFrequency, kLowPart };

// The resolution of the HD pulse: the smallest low part, 0.1 %, is just one clock.
constexpr int kClocksPerLine = 1000;

constexpr DictEntry kModes[] = {{"Off", SyncOutMode::kOff},
                                {"NonInterlaced", SyncOutMode::kNonInterlaced}};
constexpr DictEntry kInterlacedMode[] = {{"Interlaced", SyncOutMode::kInterlaced}};

// The caller gives only format, range and default of the frequency; index, name and flags are
// filled in here, alike for HD and VD.
void AddPulseProperties(CComponentRef list, ComponentFlags flags, DoubleProperty frequency) {
  frequency.index = kFrequency;
  frequency.name = "Frequency_Hz";
  frequency.flags = flags;
  AddProperty(list, frequency);
  AddProperty(list, DoubleProperty{.index = kLowPart,
                                   .name = "LowPart_pc",
                                   .flags = flags,
                                   .format = "%0.1f %%",
                                   .min = 0.1,
                                   .max = 99.9,
                                   .step = 0.1,
                                   .value = 10.0});
}

}  // namespace

int SyncPulses::Lines() const {
  const int fields = mode == SyncOutMode::kInterlaced ? 2 : 1;
  // Multiplying before dividing keeps the half line of a field: 15625 Hz and 50 Hz give 625 lines
  // interlaced, but 312 otherwise, as the fraction is cut off. The VD frequency must not be zero,
  // which the property's minimum of 2 ensures.
  return static_cast<int>(fields * hdFrequency / vdFrequency);
}

void SyncPulses::Generate(const SdkKernel& kernel, int vdLines) const {
  kernel.SetSyncTiming({.clocksPerLine = kClocksPerLine,
                        .linesPerPeriod = Lines(),
                        .hdClocks = static_cast<int>(hdLow_pc * kClocksPerLine / 100.0),
                        .vdLines = vdLines});
  // At 15625 Hz this is 15,625,000; the highest HD frequency, 40000 Hz, gives 40,000,000, which
  // still fits an int.
  kernel.SetSyncPixelClock(hdFrequency * kClocksPerLine);
}

CComponentRef CreateSyncOutputs(CComponentRef ioList, const SyncOutputsSpec& spec) {
  const CComponentRef list = AddList(ioList, {.name = "SyncOutputs"});
  const CComponentRef mode = AddProperty(list, IntProperty{.index = kMode,
                                                           .name = "Mode",
                                                           .flags = spec.flags,
                                                           .dictionary = kModes,
                                                           .value = SyncOutMode::kOff});
  if (spec.canInterlace) AddDictionary(mode, kInterlacedMode);
  AddPulseProperties(AddList(list, {.index = kVdOut, .name = spec.vdName}), spec.flags,
                     {.format = "%0.2f", .min = 2, .max = 400, .step = 0.01, .value = 50});
  AddPulseProperties(AddList(list, {.index = kHdOut, .name = spec.hdName}), spec.flags,
                     {.format = "%0.0f", .min = 4000, .max = 40000, .step = 1, .value = 15625});
  SetLevelRecursive(list, FeatureLevel::kExpert);
  return list;
}

SyncPulses ReadSyncPulses(CComponentRef list) {
  const CComponentRef hd = list.Child(kHdOut);
  const CComponentRef vd = list.Child(kVdOut);
  // The cast loses nothing as long as the HD frequency keeps to its step of 1.
  return {.mode = list.Child(kMode).ReadAs<SyncOutMode>(),
          .hdFrequency = static_cast<int>(hd.Child(kFrequency).ReadDouble()),
          .hdLow_pc = hd.Child(kLowPart).ReadDouble(),
          .vdFrequency = vd.Child(kFrequency).ReadDouble(),
          .vdLow_pc = vd.Child(kLowPart).ReadDouble()};
}

void ShowSyncOutputs(CComponentRef list, SyncOutMode mode) {
  const bool off = mode == SyncOutMode::kOff;
  list.Child(kHdOut).SetHidden(off);
  list.Child(kVdOut).SetHidden(off);
  // With "Off" the flag of the VD low part is left as it was, since the whole VD list is hidden;
  // the next other mode sets it anew.
  if (!off) list.Child(kVdOut).Child(kLowPart).SetHidden(mode == SyncOutMode::kInterlaced);
}

}  // namespace qx
