// The lists of an opened device that others build on, and the fixed positions in them.
#pragma once

#include "runtime/property/component_ref.h"

namespace qx {

namespace driver_data_entry {
enum : EntryIndex {
  kImagingSubsystem,
  kIOSubSystem,
  kEventSubSystem,
  kMethods,
  kStatistics,
  kSystem,
  kInfo,
  kCameraDescriptions,
  kDeviceSpecificData,
};
}

namespace driver_info_entry {
enum : EntryIndex {
  kDriverVersion,
  kDriverDate,
  kDeviceDriverVersion,
  kState,
  kLoadedSettings,
  kCaptureBufferAlignment = 6,
  kCurrentRequestLayout,
  kLogFile = 9,
  kRecommendedListsForUIs,
};
}

namespace method_entry {
enum : EntryIndex {
  kCreateRequestControl = 2,
  kCreateSetting,
  kGetInstance,
  kImageRequestConfigure,
  kImageRequestResultQueueElementCount,
  kImageRequestReset,
  kImageRequestSingle,
  kImageRequestUnlock,
  kImageRequestWaitFor,
  kLoadDocFile,
  kLoadSettings,
  kLoadSettingsFromDefault,
  kSaveDocFile,
  kSaveSettings,
  kSaveSettingsToDefault,
  kSaveSystemToDefault,
};
}

namespace system_entry {
enum : EntryIndex { kWorkerPriority, kRequestCount, kMemoryInit, kImageProcessingControl };
}

namespace setting_entry {
enum : EntryIndex {
  kBasedOn,
  kCamera,
  kConnector,
  kImageProcessing,
  kImageDestination,
  kRequestInfo
};
}

namespace aoi_entry {
enum : EntryIndex { kX, kY, kW, kH };
}

// The calibration records; the device layer adds its own entries after them.
namespace device_specific_entry {
enum : EntryIndex {
  kDefectiveFilterParameter,
  kFlatFieldFilterParameter,
  kDarkCurrentFilterParameter,
  kFirstOfDevice,
};
}

// Filled while the device is opened, and constant afterwards.
struct DriverLists {
  // From the driver's construction on.
  CComponentRef driverData;
  CComponentRef info;
  CComponentRef methods;
  CComponentRef hidden;     // holds the following, out of the host's sight
  CComponentRef callbacks;  // the home of all change handlers
  CComponentRef aoiTemplate;
  CComponentRef settingTemplate;  // steps and boards fill it; "Base" is derived from it
  CComponentRef requestTemplate;
  CComponentRef imageTemplate;
  CComponentRef systemTemplate;

  // From InitImagingSubsystem on.
  CComponentRef system;
  CComponentRef imagingSubsystem;
  CComponentRef settings;
  CComponentRef requestControls;
  CComponentRef requests;
  CComponentRef deviceSpecificData;

  // Once that setting has been created.
  CComponentRef baseSetting;
};

}  // namespace qx
