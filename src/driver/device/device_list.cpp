#include "driver/device/device_list.h"

#include <array>

namespace qx {
namespace {

using namespace device_entry;
using enum FeatureLevel;

constexpr int kMaxResultQueueCount = 32;

constexpr DictEntry kDeviceClasses[] = {
    {"Generic", DeviceClass::kGeneric},
    {"Camera", DeviceClass::kCamera},
    {"IntelligentCamera", DeviceClass::kIntelligentCamera},
    {"3DCamera", DeviceClass::k3DCamera},
    {"FrameGrabber", DeviceClass::kFrameGrabber},
};

constexpr DictEntry kCapabilityBits[] = {
    {"None", kCapNone},
    {"Hotplugable", kCapHotplugable},
    {"SelectableVideoInputs", kCapSelectableVideoInputs},
    {"NonVolatileUserData", kCapNonVolatileUserData},
    {"CameraDescriptionSupport", kCapCameraDescriptionSupport},
    {"EventSupport", kCapEventSupport},
};

constexpr DictEntry kLoadSettingsModes[] = {{"Auto", LoadSettingsMode::kAuto},
                                            {"NoLoad", LoadSettingsMode::kNoLoad}};
constexpr DictEntry kInterfaceLayouts[] = {{"DeviceSpecific", 1}};
constexpr DictEntry kStartStopBehaviours[] = {{"Default", 0}};

constexpr DictEntry kHWUpdateResults[] = {
    {"No update has been performed so far", HWUpdateResult::kNoUpdatePerformed},
    {"Updating firmware...", HWUpdateResult::kUpdatingFirmware},
    {"Error during firmware update.", HWUpdateResult::kFirmwareUpdateError},
    {"Successfully performed firmware update", HWUpdateResult::kFirmwareUpdated},
    {"Error during firmware verify.", HWUpdateResult::kFirmwareVerifyError},
    {"Successfully performed firmware verify", HWUpdateResult::kFirmwareVerified},
    {"Device already in use. Unable to perform update.", HWUpdateResult::kDeviceAlreadyInUse},
    {"Setting device ID...", HWUpdateResult::kSettingDeviceID},
    {"Error setting device ID.", HWUpdateResult::kDeviceIDError},
    {"Successfully set new device ID.", HWUpdateResult::kDeviceIDSet},
    {"Error user data too long.", HWUpdateResult::kUserDataTooLong},
    {"Write error in set user data.", HWUpdateResult::kUserDataWriteError},
    {"Successfully set user data.", HWUpdateResult::kUserDataWritten},
    {"Failed to read user data.", HWUpdateResult::kUserDataReadError},
};

void AddIdentity(CComponentRef list, const DeviceDescription& device) {
  const auto addText = [&](EntryIndex index, const char* name, std::string_view value,
                           const char* doc) {
    AddProperty(
        list,
        StringProperty{.index = index, .name = name, .flags = kInfo, .value = value, .doc = doc});
  };
  const auto addNumber = [&](EntryIndex index, const char* name, Dictionary dictionary,
                             OptionalNumber<int> value, const char* doc) {
    return AddProperty(list, IntProperty{.index = index,
                                         .name = name,
                                         .flags = kInfo,
                                         .dictionary = dictionary,
                                         .value = value,
                                         .doc = doc});
  };

  addNumber(kDeviceClass, "DeviceClass", kDeviceClasses, device.deviceClass,
            "The device class this device belongs to.");
  addText(kFamily, "Family", device.family, "The device family this device belongs to.");
  addText(kProduct, "Product", device.product, "The product identifier of the device");
  addText(kSerial, "Serial", device.serial, "The serial number of the device.");
  addNumber(kState, "State", kDeviceStates, device.state, "The current state of the device");
  addNumber(kDeviceID, "DeviceID", {}, device.deviceID,
            "An identifier for the device. If a device allows the definition of a user defined ID "
            "this ID should be unique across the system");
  addText(kDeviceVersion, "DeviceVersion",
          device.deviceVersion.empty() ? "Unknown" : device.deviceVersion,
          "The version of the device(e.g. a HW-revision)");
  const CComponentRef firmware =
      addNumber(kFirmwareVersion, "FirmwareVersion", {}, device.firmwareVersion,
                "The version of the firmware in the device");
  if (!device.firmwareVersionText.empty()) {
    firmware.AddDictEntry(device.firmwareVersionText, device.firmwareVersion);
  }
}

void AddInformation(CComponentRef list, const DeviceDescription& device) {
  AddProperty(list, IntProperty{.index = kCapabilities,
                                .name = "Capabilities",
                                .flags = kInfo | kCombinesAsBits,
                                .dictionary = kCapabilityBits,
                                .level = kExpert,
                                .doc = "An enumerated property providing information about various "
                                       "capabilities of the device"});
  const std::array<std::string, 4> order{device.serial, device.product, device.family,
                                         kDefaultSettingName};
  AddProperty(list,
              StringProperty{.index = kAutoLoadSettingOrder,
                             .name = "AutoLoadSettingOrder",
                             .flags = kInfo | kGrowable,
                             .count = order.size(),
                             .level = kExpert,
                             .doc = "Defines the order the driver framework will try to load "
                                    "settings when the device is initialised and 'LoadSettings' is "
                                    "set to 'Auto'. Each stage will first try to load a setting "
                                    "with user scope and then with global(system-wide) scope. The "
                                    "first setting found will be used."})
      .WriteAllStrings(order);
  AddProperty(list, StringProperty{.index = kDriverLib,
                                   .name = "DriverLib",
                                   .flags = kInfo | kHidden,
                                   .value = device.driverLibrary,
                                   .level = kInvisible,
                                   .representation = Representation::kFileName,
                                   .doc = "The name of the driver library used by this device"});
  AddProperty(list, IntProperty{.index = kHWUpdateResult,
                                .name = "HWUpdateResult",
                                .flags = kInfo | kHidden,
                                .dictionary = kHWUpdateResults,
                                .value = HWUpdateResult::kNoUpdatePerformed,
                                .level = kGuru,
                                .doc = "An enumerated integer property <b>(read-only)</b> defining "
                                       "user executed hardware update results"});
}

void AddSettingOptions(CComponentRef list) {
  AddProperty(list,
              IntProperty{.index = kLoadSettings,
                          .name = "LoadSettings",
                          .dictionary = kLoadSettingsModes,
                          .value = LoadSettingsMode::kAuto,
                          .level = kGuru,
                          .doc = "An enumerated integer property which can be used to define which "
                                 "previously stored setting to load when the device is opened"});
  AddProperty(list,
              IntProperty{.index = kInterfaceLayout,
                          .name = "InterfaceLayout",
                          .dictionary = kInterfaceLayouts,
                          .value = kInterfaceLayouts[0].value,
                          .doc = "An enumerated integer property which can be used to define which "
                                 "interface layout shall be used when the device is opened. Once "
                                 "the device has been opened this feature will become read-only."});
  AddProperty(list, StringProperty{.index = kCustomDataDirectory,
                                   .name = "CustomDataDirectory",
                                   .value = "",
                                   .level = kGuru,
                                   .doc = "This property can be used to assign a custom directory "
                                          "for storing log file configurations, log files, load "
                                          "GenICam and camera description files etc."});
  AddProperty(list, IntProperty{.index = kAllowUnrecommendedFeatures,
                                .name = "AllowUnrecommendedFeatures",
                                .flags = kSetting | kHidden,
                                .dictionary = kNoYes,
                                .value = false,
                                .level = kGuru,
                                .representation = Representation::kBoolean,
                                .doc = "An enumerated integer property which can be used to unlock "
                                       "certain features, that are available but not recommended "
                                       "by the device manufacturer"});
}

void AddAcquisitionOptions(CComponentRef list, int requestCount) {
  AddProperty(list, IntProperty{.index = kDefaultRequestCount,
                                .name = "DefaultRequestCount",
                                .min = 1,
                                .max = kMaxRequestCount,
                                .value = requestCount,
                                .level = kGuru,
                                .representation = Representation::kPlainNumber,
                                .doc = "An integer property that defines the number of request "
                                       "objects to be created when the device is opened"});
  AddProperty(list, IntProperty{.index = kResultQueueCount,
                                .name = "ResultQueueCount",
                                .min = 1,
                                .max = kMaxResultQueueCount,
                                .value = 1,
                                .level = kGuru,
                                .doc = "An integer property that defines the number of result "
                                       "queues to be created when the device is opened"});
  AddProperty(
      list,
      IntProperty{.index = kAcquisitionStartStopBehaviour,
                  .name = "AcquisitionStartStopBehaviour",
                  .flags = kSetting | kHidden,
                  .dictionary = kStartStopBehaviours,
                  .value = kStartStopBehaviours[0].value,
                  .level = kGuru,
                  .doc = "Defines the start/stop behaviour of the acquisition engine. In 'Default' "
                         "mode the acquisition engine will be started and stopped automatically, "
                         "when set to 'User' it is up to the user to start and stop the "
                         "acquisition engine. When this driver is running with a 3rd party GenICam "
                         "GenTL producer only 'User' will be available"});
  AddProperty(list,
              IntProperty{.index = kUserControlledImageProcessingEnable,
                          .name = "UserControlledImageProcessingEnable",
                          .dictionary = kNoYes,
                          .value = false,
                          .level = kGuru,
                          .representation = Representation::kBoolean,
                          .doc = "An enumerated integer property which can be used to configure a "
                                 "separate thread for host based post-processing of the acquired "
                                 "data. If set to 'No' all post-processing will be done in the "
                                 "same thread that picks up captured raw buffers."});
}

}  // namespace

CComponentRef CreateDeviceList(CComponentRef hostDeviceList, const DeviceDescription& device) {
  const CComponentRef list = AddList(
      hostDeviceList, {.name = device.serial,
                       .doc = "This list contains device related properties, which can be accessed "
                              "without the need to open the device itself"});
  AddIdentity(list, device);
  AddInformation(list, device);
  AddSettingOptions(list);
  AddAcquisitionOptions(list, device.defaultRequestCount);
  return list;
}

}  // namespace qx
