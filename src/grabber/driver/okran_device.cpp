/*
 * Represents one board in the host's device list before it is opened for capture. The constructor
 * registers the initialisation features there and puts their change handler into the callback list
 * that the devices share; the destructor takes it out again. User data is written through a
 * short-lived SDK session of its own, which selects the board by its index. The family's features
 * file is read once, during construction.
 */
#include "grabber/driver/okran_device.h"

#include "grabber/driver/hardware_features.h"
#include "grabber/driver/init_table.h"
#include "grabber/sdk/sdk_binding.h"
#include "runtime/family.h"
#include "runtime/property/method_bridge.h"

namespace qx {

DeviceOKRAN::DeviceOKRAN(CComponentRef hostDeviceList, CComponentRef callbacks,
                         const Identity& identity)
    : DeviceBase(hostDeviceList, {.product = identity.product,
                                  .family = qx::GetFamilyName(),
                                  .serial = identity.serial,
                                  .driverLibrary = GetDriverName(),
                                  .deviceVersion = identity.deviceVersion,
                                  .deviceID = identity.boardIndex,
                                  .deviceClass = DeviceClass::kFrameGrabber}),
      callbacks_(callbacks),
      hasTimestampFeatures_(FeaturesFileAsksForTimestamps()) {
  const CComponentRef list = GetDeviceListHandle();
  RegisterHardwareInitFeature(list, device_entry::kHardwareInit);
  const CComponentRef memory = RegisterOnBoardMemoryFeatures(list, device_entry::kOnBoardMemory);
  // Serial number and object address make the name unique, as the list holds the handlers of more
  // than one device.
  memoryHandler_ = AddMethod<&DeviceOKRAN::OnBoardMemoryChanged>(
      callbacks, *this,
      {.name = sprintfToString("%s_%p_OnBoardMemoryHandler@ii", identity.serial.c_str(),
                               static_cast<void*>(this))});
  memory.AttachHandler(memoryHandler_);
}

// The host may have dropped the list of callbacks already.
DeviceOKRAN::~DeviceOKRAN() { qxPropUnregisterComponent(memoryHandler_.Handle()); }

// The qualifier selects the free function; without it the method would call itself.
std::string DeviceOKRAN::GetFamilyName() const { return qx::GetFamilyName(); }

int DeviceOKRAN::GetUserDataMemorySize() const { return kSdkUserEepromSize; }

int DeviceOKRAN::OnBoardMemoryChanged(CComponentRef onBoardMemory) {
  return OnBoardMemoryHandler(onBoardMemory, Log());
}

bool DeviceOKRAN::FeaturesFileAsksForTimestamps() const {
  if (!HasFeaturesFile()) return false;
  // Declared outside the try block so that the list can be deleted after a failure as well.
  CComponentRef features;
  bool asked = false;
  try {
    features =
        kRootList.CreateListFromFile(GetFeaturesFilePath(), kStoreInFile, StorageScope::kSystem);
    asked = features.FindChild(GetFamilyName())
                .FindChild("RegisterTriMediaTimestampFeatures")
                .ReadBool();
  } catch (const Eqx&) {
    // A file that is damaged, or says nothing of this family, asks for nothing.
  }
  // The list was needed for this one question and would otherwise stay below the root list.
  features.DeleteListIfValid();
  return asked;
}

// The block goes to the start of the memory, and its length is passed in 16 bits, so it must be
// shorter than 65536 bytes. GetUserDataMemorySize tells how much there is.
int DeviceOKRAN::WriteUserData(std::span<const std::uint8_t> block) {
  return ReportingFailure(
      Log(), "qx::CQXSDKWriteEEPROM::PerformUpdate", "%s: Exception %s(%d).\n", [&] {
        CQxSDK sdk(GetFamilyName(), Log(), kSdkInitFunction);
        sdk.Initialize({kInitTableSection, SelectBoardLine(DeviceID()), kInitTableEnd});
        sdk.Device()->WriteUserEEPROM(0, static_cast<std::uint16_t>(block.size()), block.data());
        const std::string reason = sdk.ErrorText();  // which the check clears
        if (sdk.CheckError() != kSdkOk) {
          throw EDevice(reason.empty() ? "The EEPROM could not be written"
                                       : "The EEPROM could not be written: " + reason,
                        kErrInternal);
        }
      });
}

// A write of no bytes changes nothing, and fails as a read would.
std::string DeviceOKRAN::UserDataReadFailure() const {
  try {
    CQxSDK sdk(GetFamilyName(), Log(), kSdkInitFunction);
    sdk.Initialize({kInitTableSection, SelectBoardLine(DeviceID()), kInitTableEnd});
    sdk.Device()->WriteUserEEPROM(0, 0, nullptr);
    return sdk.ErrorText();
  } catch (const Eqx&) {
    // A board that cannot even be opened gives no reason; the enumerator then logs just the size
    // that its read returned.
    return {};
  }
}

}  // namespace qx
