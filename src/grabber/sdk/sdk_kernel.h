// Typed calls into the kernel of an open board. A small value, to be used on the spot:
// `sdk.Kernel().Update()`. Without a device or the library's entry, a call is skipped.
#pragma once

#include <optional>

#include "qx/board_sdk.h"

namespace qx {

// The timing generator behind the sync outputs. All zero switches it off.
struct SyncTiming {
  int clocksPerLine = 0;
  int linesPerPeriod = 0;
  int hdClocks = 0;
  int vdLines = 0;
};

class SdkKernel {
 public:
  struct Entries {
    decltype(&qxKernelCallFunc) call = nullptr;
    decltype(&qxKernelGetNodePropS) read = nullptr;
  };

  SdkKernel() = default;
  SdkKernel(SdkDevice* device, Entries entries) : device_(device), entries_(entries) {}

  // Whether the library has qxKernelCallFunc and qxKernelGetNodePropS.
  bool HasCallEntry() const { return entries_.call != nullptr; }
  bool HasReadEntry() const { return entries_.read != nullptr; }

  // A property of the capture node (kSdkNode...); nothing when it cannot be read.
  std::optional<int> ReadProperty(const char* property) const;

  // These return the kernel's answer, which is negative on failure, and 0 when skipped.
  int SetProperty(const char* property, const char* value) const;
  int Update() const;
  int SetSerialSettings(int baudRate) const;
  int SetSyncTiming(const SyncTiming& timing) const;
  int SetSyncPixelClock(int hertz) const;

 private:
  template <typename... Arguments>
  int Call(const char* signature, Arguments... arguments) const;

  SdkDevice* device_ = nullptr;
  Entries entries_;
};

}  // namespace qx
