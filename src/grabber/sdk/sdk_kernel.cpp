#include "grabber/sdk/sdk_kernel.h"

namespace qx {

template <typename... Arguments>
int SdkKernel::Call(const char* signature, Arguments... arguments) const {
  return device_ && entries_.call ? entries_.call(device_, signature, arguments...) : 0;
}

std::optional<int> SdkKernel::ReadProperty(const char* property) const {
  int value = 0;
  if (!device_ || !entries_.read || entries_.read(device_, kSdkGrabNode, property, &value) != 0) {
    return std::nullopt;
  }
  return value;
}

int SdkKernel::SetProperty(const char* property, const char* value) const {
  return Call(kSdkKernelSetProperty, kSdkGrabNode, property, value);
}

int SdkKernel::Update() const {
  return Call(kSdkKernelCallNode, kSdkGrabNode, kSdkNodeUpdate, 0, 0, 0, 0, 0, 0, 0);
}

int SdkKernel::SetSerialSettings(int baudRate) const {
  return Call(kSdkKernelCallNode, kSdkGrabNode, kSdkNodeSetSerialSettings, baudRate, 0, 0, 0, 0, 0,
              0);
}

int SdkKernel::SetSyncTiming(const SyncTiming& timing) const {
  return Call(kSdkKernelSetTiming, 0, 0, timing.clocksPerLine, timing.linesPerPeriod, 0, 0,
              timing.hdClocks, timing.vdLines);
}

int SdkKernel::SetSyncPixelClock(int hertz) const {
  return Call(kSdkKernelSetPixelClock, hertz, 0, 0);
}

}  // namespace qx
