// The entry of one board in the host's device list.
#pragma once

#include "driver/device/device_base.h"

namespace qx {

namespace device_entry {
enum : EntryIndex { kHardwareInit = kFirstOfDevice, kOnBoardMemory };
}

class DeviceOKRAN final : public DeviceBase {
 public:
  struct Identity {
    std::string serial;
    std::string product;
    std::string deviceVersion;
    int boardIndex;
  };

  // `callbacks` is the library-wide list for change handlers.
  DeviceOKRAN(CComponentRef hostDeviceList, CComponentRef callbacks, const Identity& identity);
  ~DeviceOKRAN() override;

  bool HasTimestampFeatures() const { return hasTimestampFeatures_; }

  std::string GetFamilyName() const override;
  int GetUserDataMemorySize() const override;
  // Opens the board a second time, which does not disturb a capture.
  int WriteUserData(std::span<const std::uint8_t> block) override;
  // Why the board's user data cannot be read, as the board tells it: empty where it tells nothing.
  std::string UserDataReadFailure() const;
  CComponentRef GetCallbackList(CComponentRef /*fallback*/) const override { return callbacks_; }

 private:
  int OnBoardMemoryChanged(CComponentRef onBoardMemory);
  bool FeaturesFileAsksForTimestamps() const;

  const CComponentRef callbacks_;
  const bool hasTimestampFeatures_;
  CComponentRef memoryHandler_;
};

}  // namespace qx
