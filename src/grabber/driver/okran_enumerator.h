// Asks the SDK for its boards, and makes a device entry of each one of a supported model.
#pragma once

#include <cstdint>

#include "driver/device/device_enumerator.h"
#include "grabber/driver/okran_device.h"
#include "grabber/sdk/sdk_binding.h"

namespace qx {

class OKRANEnumerator final : public DeviceEnumerator {
 public:
  // Loads the SDK, and raises if it cannot.
  explicit OKRANEnumerator(CComponentRef hostDeviceList);

  // Counts every board, also those that get no entry.
  int Enumerate() override;

  // Null unless that list is the entry of one of these devices.
  DeviceOKRAN* FindDevice(CComponentRef deviceEntry) const;
  // The bytes of capture memory that each device may ask for. Needs at least one device.
  std::uint32_t FrameBufferShare() const {
    return static_cast<std::uint32_t>(captureMemory_ / Devices().size());
  }

 private:
  void DeviceFound(const DeviceOKRAN::Identity& identity);
  bool ReadUserData(DeviceOKRAN& device);

  CQxSDK sdk_;
  std::uint32_t captureMemory_ = 0;  // of all boards
};

}  // namespace qx
