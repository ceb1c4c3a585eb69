// One board that the enumeration found: its list in the host's device list, its log writer and its
// non-volatile user data. It exists whether or not the device is open, and has no lock: only the
// thread that enumerates creates and destroys one.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "runtime/log/log_writer.h"
#include "runtime/property/component_ref.h"

namespace qx {

class UserDataList;

namespace device_entry {
enum : EntryIndex {
  kDeviceClass,
  kFamily,
  kProduct,
  kCapabilities,
  kSerial,
  kState,
  kDeviceID,
  kDeviceVersion,
  kFirmwareVersion,
  kLoadSettings,
  kAutoLoadSettingOrder,
  kInterfaceLayout,
  kCustomDataDirectory,
  kDriverLib,
  kDefaultRequestCount,
  kResultQueueCount,
  kAllowUnrecommendedFeatures,
  kAcquisitionStartStopBehaviour,
  kUserControlledImageProcessingEnable,
  kUserData,
  kHWUpdateResult,
  kFirstOfDevice,  // from here on the device layer adds its own
};
}

enum class DeviceClass { kGeneric, kCamera, kIntelligentCamera, kFrameGrabber, k3DCamera };
enum class DeviceState { kAbsent, kPresent, kInitializing, kUnreachable, kPowerDown };
enum class LoadSettingsMode { kAuto, kNoLoad };

// The bits of "Capabilities".
enum DeviceCapability : int {
  kCapNone = 0,
  kCapHotplugable = 1,
  kCapSelectableVideoInputs = 2,
  kCapNonVolatileUserData = 4,
  kCapCameraDescriptionSupport = 8,
  kCapEventSupport = 16,
};

// The values of "HWUpdateResult".
enum class HWUpdateResult {
  kNoUpdatePerformed = 0,
  kUpdatingFirmware = 1,
  kFirmwareUpdateError = 2,
  kDeviceAlreadyInUse = 3,
  kFirmwareUpdated = 4,
  kSettingDeviceID = 5,
  kDeviceIDError = 6,
  kDeviceIDSet = 8,
  kUserDataTooLong = 9,
  kUserDataWriteError = 10,
  kUserDataWritten = 11,
  kUserDataReadError = 12,
  kFirmwareVerifyError = 13,
  kFirmwareVerified = 14,
};

inline constexpr int kMaxRequestCount = 32767;
// The last name that the automatic load tries.
inline constexpr char kDefaultSettingName[] = "Default";

struct DeviceDescription {
  std::string product;
  std::string family;
  std::string serial;
  std::string driverLibrary;
  std::string deviceVersion;  // empty: "Unknown"
  int firmwareVersion = 0;
  int deviceID = 0;
  DeviceState state = DeviceState::kPresent;
  DeviceClass deviceClass = DeviceClass::kGeneric;
  std::string firmwareVersionText;  // if given, how the firmware version is shown
  std::string logWriterName;        // empty: made of family and device ID
  int defaultRequestCount = 4;
};

class DeviceBase {
 public:
  // Creates the device's list in `hostDeviceList`. It outlives this object, but for "UserData".
  DeviceBase(CComponentRef hostDeviceList, const DeviceDescription& description);
  virtual ~DeviceBase();
  DeviceBase(const DeviceBase&) = delete;
  DeviceBase& operator=(const DeviceBase&) = delete;

  LogMsgWriter& Log() const { return *log_; }
  CComponentRef GetDeviceListHandle() const { return list_; }
  // By its device_entry.
  CComponentRef Entry(EntryIndex index) const { return list_.Child(index); }

  // ---- What the list says now ----

  std::string Family() const { return Entry(device_entry::kFamily).ReadString(); }
  std::string Product() const { return Entry(device_entry::kProduct).ReadString(); }
  std::string Serial() const { return Entry(device_entry::kSerial).ReadString(); }
  int DeviceID() const { return Entry(device_entry::kDeviceID).ReadInt(); }
  int DefaultRequestCount() const { return Entry(device_entry::kDefaultRequestCount).ReadInt(); }
  int ResultQueueCount() const { return Entry(device_entry::kResultQueueCount).ReadInt(); }
  bool IsUserControlledImageProcessingEnabled() const;

  // Takes the host's right to write the options that count when the device is opened, or gives it
  // back.
  virtual void SetConfigFeaturesReadOnly(bool readOnly);
  virtual std::string GetFamilyName() const = 0;

  // ---- Files ----

  // Whether the custom feature list is there as a plain file, or a link to one.
  bool HasFeaturesFile() const;
  std::string GetFeaturesFilePath() const;
  // Only the folder, when the path would be too long.
  static std::string GetFeaturesFilePath(const std::string& customDataDirectory);
  static std::string GetDefaultFeaturesDirectory(const std::string& customDataDirectory);
  std::string GetCameraFilesDirectory() const;

  // ---- Non-volatile user data ----

  // Publishes "UserData" from the bytes read from the board, in place of an earlier such list.
  void CreateUserDataList(std::span<const std::uint8_t> block);
  void DeleteUserDataList();

  // In bytes; 0 for a device without such memory.
  virtual int GetUserDataMemorySize() const { return 0; }
  // Replaces all of that memory. Returns 0 or an error code; kErrNotAvailable where the device
  // cannot write it.
  virtual int WriteUserData(std::span<const std::uint8_t> block);
  // Sees the block before it is interpreted.
  virtual void OnUserDataRead(std::span<const std::uint8_t> /*block*/) {}
  // The list in which the device's change handlers are created.
  virtual CComponentRef GetCallbackList(CComponentRef fallback) const { return fallback; }

 private:
  std::string CustomDataDirectory() const;
  void LogCreation() const;

  const CComponentRef list_;
  const std::unique_ptr<LogMsgWriter> log_;
  std::unique_ptr<UserDataList> userData_;
};

inline const char* getDefaultFeaturesFileName() { return "features.xml"; }

}  // namespace qx
