/*
 * Sets up and releases a frame grabber's driver that reaches its board through the SDK. Init runs
 * one fixed sequence: the lists and properties are built first, the worker is started, the board
 * is opened, and then comes what depends on an open board. The settings are loaded on both sides
 * of that opening. When a step throws, the threads and function objects are shut down before the
 * exception goes on to the caller.
 */
#include "grabber/driver/sdk_driver.h"

#include <algorithm>

#include "driver/device/device_base.h"
#include "driver/memory/memory_manager.h"
#include "grabber/funcobj/grabber_request.h"

namespace qx {
namespace {

constexpr int kPageSize = 4096;
constexpr int kMinPoolBlocks = 6;

}  // namespace

CGrabberDriver::CGrabberDriver(DeviceBase& device) : CDriver(device) {
  List descriptions{.index = driver_data_entry::kCameraDescriptions,
                    .name = kCameraDescriptionsName,
                    .displayName = "Camera Descriptions",
                    .doc =
                        "This list contains a record for each camera description that has been "
                        "selected at least once by the property 'type' in one of the capture "
                        "settings"};
  AddList(Lists().driverData, descriptions);
  // Only the published list has a fixed place. The hidden one reuses the same description, with
  // any free index.
  descriptions.index = kAnyIndex;
  AddList(Lists().hidden, descriptions);
  CreateRecommendedListsForUIs();
}

void CGrabberDriver::GetDeviceListNames(std::vector<std::string>& names) const {
  // The names go in front of "Info". Without an "Info", find returns the end and they are appended
  // instead.
  names.insert(std::ranges::find(names, "Info"),
               {kCameraDescriptionsName, "EventSubSystem", "IOSubSystem",
                "ImagingSubsystem/ImageMemoryManager"});
  names.emplace_back("DeviceSpecificData");
}

void CGrabberDriver::CreateInfoFeatures(CComponentRef requestTemplate, RequestInfoItems& items) {
  constexpr char kName[] = "CameraOutputUsed";
  AddProperty(
      requestTemplate.Child(request_entry::kInfo),
      IntProperty{.index = info_entry::kCameraOutputUsed,
                  .name = kName,
                  .flags = kInfo | kHidden,
                  .value = CameraOutput::kAuto,
                  .doc = "The camera output used to transmit the image to the capture device"});
  items[info_entry::kCameraOutputUsed] = {kName, kSetting, true};
}

CqxSDKDriver::CqxSDKDriver(DeviceBase& device, const std::string& libraryName,
                           const std::string& initFunction)
    : CGrabberDriver(device), sdk_(libraryName, Log(), initFunction) {}

void CqxSDKDriver::Init(CGrabberFuncObj& board) {
  try {
    SetUp(board);
  } catch (const Eqx& error) {
    // Logged before the release, while the failure is still the latest event. The destructor may
    // call ReleaseSDK again afterwards.
    LogFailure(Log(), "qx::CqxSDKDriver::Init", error,
               "%s: Exception while setting up the driver instance: %s(%d).\n");
    ReleaseSDK();
    throw;
  }
}

// Calls pure virtual methods, so it can run only from the constructor of the board's own driver or
// later, not from this class's constructor.
void CqxSDKDriver::SetUp(CGrabberFuncObj& board) {
  CreateDefRequest();
  board.CopyCameraOutputDictionary(Lists().requestTemplate);
  InitImagingSubsystem(driver_data_entry::kDeviceSpecificData, Lists().driverData);
  CreateDeprecatedFeatures(Lists().deviceSpecificData);
  CreateSetting("Base", "");
  MemoryManager().CreateBase(Lists().imagingSubsystem, Lists().hidden);
  UpdateRequestArray();
  LoadSystem(Device().Family());
  StartWorkerThread();
  AutoLoadSettings();  // for what decides how the hardware is initialised

  InitializeHW();
  // InitializeHW must have opened the device or thrown, because the pointer is dereferenced here
  // without a test.
  const SdkDevice& device = *sdk_.Device();
  MemoryManager().SetPoolLimits(device.windowBase, static_cast<int>(device.windowLength), kPageSize,
                                kMinPoolBlocks);
  MemoryManager().RegisterUpdateHandler(Lists().callbacks);
  SetStatePresent();
  board.InitExternalListAccess(Lists().driverData);

  AutoLoadSettings();  // for what exists, or has its limits, only now
  UpdateAllFuncObjects();
  ActivateSystemSettings();
}

void CqxSDKDriver::ReleaseSDK() {
  // The worker goes first, so that it no longer runs while the function objects are closed.
  StopWorkerThread();
  CloseAllFuncObjects();
}

void CqxSDKDriver::UpdateCustomStatistics(TRequestResult, const CProcHead*, bool reset) {
  if (reset) {
    DeviceObject().DeviceControl(DeviceControlCode::kStatisticsReset, {});
  } else {
    PublishLostImagesCount();
  }
}

void CqxSDKDriver::LogCallback(void* context, const char* message) {
  // The SDK hands the context back as a plain pointer, so it must be the LogMsgWriter that was
  // registered. A call without a context or a text is dropped.
  if (context && message) LogSdkMessage(*static_cast<LogMsgWriter*>(context), message);
}

}  // namespace qx
