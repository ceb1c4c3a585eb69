#include "driver/driver.h"

#include "driver/chain/processing_chain.h"
#include "driver/device/device_base.h"
#include "driver/driver_tree.h"
#include "driver/events/event_subsystem.h"
#include "driver/memory/memory_init.h"
#include "driver/memory/memory_manager.h"
#include "driver/request/request_lists.h"
#include "driver/request/request_methods.h"
#include "driver/settings/named_settings.h"
#include "driver/settings/stored_settings.h"
#include "driver/settings/system_settings.h"
#include "runtime/text.h"

namespace qx {

// ---- Construction and set-up ----

CDriver::CDriver(DeviceBase& device) try
    : device_(device),
      memory_(std::make_unique<CMemMGR>(Log())),
      tree_(std::make_unique<DriverTree>(*this, device, lists_)),
      memoryInit_(std::make_unique<MemoryInit>(lists_, Log())),
      settings_(std::make_unique<NamedSettings>(lists_, device.ResultQueueCount(), Log())),
      statistics_(std::make_unique<Statistics>(
          lists_.driverData, Log(), std::bind_front(&CDriver::UpdateCustomStatistics, this))),
      chain_(std::make_unique<ProcessingChain>(*this)),
      requests_(std::make_unique<RequestPool>(lists_, *chain_, Log(),
                                              std::bind_front(&CDriver::CreateProcHead, this))),
      worker_(std::make_unique<Worker>(*chain_, *requests_, *statistics_, *memory_, Log(),
                                       device.ResultQueueCount())),
      system_(std::make_unique<SystemSettings>(lists_, device, *requests_, *worker_)),
      storedSettings_(std::make_unique<StoredSettings>(lists_, device, *settings_, *chain_)),
      requestMethods_(
          std::make_unique<RequestMethods>(lists_, *chain_, *requests_, *worker_, Log())) {
  device.SetConfigFeaturesReadOnly(true);
} catch (const Eqx& error) {
  // By now the parts have cleared away what they built. The exception goes on to the caller.
  ReportError(device.Log(), "qx::CDriver::CDriver", error.getErrorCode(),
              sprintfToString("Exception while setting up the driver instance: %s(%d)",
                              error.what(), error.getErrorCode()));
}

CDriver::~CDriver() {
  StopWorkerThread();
  chain_->DeleteAll();  // while all else is there: a step may use any of it
  LoggingFailure(Log(), "qx::CDriver::CDriverCleanup",
                 [&] { device_.SetConfigFeaturesReadOnly(false); });
}

int DeleteDriverInstance(HComponent driverData) {
  const CComponentRef getInstance = CComponentRef{driverData}
                                        .Child(driver_data_entry::kMethods)
                                        .Child(method_entry::kGetInstance);
  const std::unique_ptr<CDriver> driver(static_cast<CDriver*>(getInstance.MethodContext()));
  if (!driver) return kNoError;
  driver->EndCalls();
  // The worker calls virtual operations, so it must have left before the first destructor begins.
  driver->StopWorkerThread();
  return kNoError;
}

void CDriver::EndCalls() {
  // A call inside a wait would otherwise hold the close up until its time ran out.
  requestMethods_->EndWaits();
  if (events_) events_->EndWaits();
  tree_->CloseLists();
}

void CDriver::CreateRecommendedListsForUIs() {
  std::vector<std::string> paths = DriverTree::RecommendedLists();
  GetDeviceListNames(paths);
  tree_->CreateRecommendedListsForUIs(paths);
}

void CDriver::SetCaptureBufferAlignment(int alignment) {
  lists_.info.Child(driver_info_entry::kCaptureBufferAlignment).WriteInt(alignment);
}

void CDriver::CreateImageProcessingList(std::unique_ptr<CDeviceFuncObj> deviceObject,
                                        std::span<const StepDescription> steps) {
  chain_->Create(std::move(deviceObject), steps);
  for (FuncObjInsertion& insertion : GetCustomFuncObjects()) {
    chain_->InsertCustomFuncObject(std::move(insertion));
  }
  chain_->NumberSteps();
}

void CDriver::CreateDefRequest() {
  try {
    FillRequestTemplate(lists_.requestTemplate, DeviceObject().Next());
    RequestInfoItems items =
        BuiltInRequestInfoItems([this](EntryIndex entry) { return IsFeatureSupported(entry); });
    CreateInfoFeatures(lists_.requestTemplate, items);
    CreateRequestInfoSwitches(lists_.settingTemplate, items);
  } catch (const Eqx& error) {
    ReportError(Log(), "qx::CDriver::CreateDefRequest", error.getErrorCode(), error.what());
    throw;
  }
}

void CDriver::InitImagingSubsystem(EntryIndex index, CComponentRef parent) {
  tree_->InitImagingSubsystem(index, parent);
  settings_->CreateRequestControl(kBaseSettingName, {});
}

CComponentRef CDriver::CreateSetting(const std::string& name, const std::string& basedOn) {
  const CComponentRef setting = settings_->CreateSetting(name, basedOn);
  if (basedOn.empty()) lists_.baseSetting = setting;
  return setting;
}

std::unique_ptr<CProcHead> CDriver::CreateProcHead(CComponentRef list, int number) {
  return std::make_unique<CProcHead>(list, number, *this);
}

void CDriver::SetStatePresent() {
  lists_.info.Child(driver_info_entry::kState).WriteInt(static_cast<int>(DeviceState::kPresent));
}

// ---- Calibration records ----

std::vector<std::uint8_t> CDriver::ReadDeviceSpecificData(EntryIndex index) const {
  return lists_.deviceSpecificData.Child(index).ReadBinary();
}

void CDriver::WriteDeviceSpecificData(EntryIndex index, std::span<const std::uint8_t> data) {
  lists_.deviceSpecificData.Child(index).WriteBinary(data.data(), data.size());
}

// ---- Events ----

void CDriver::CreateEventSubsystem() {
  // The device object calls this, and registers its events, before it is part of the chain.
  events_ = std::make_unique<EventSubsystem>(lists_, Log(), [this] {
    return chain_->HasDeviceObject() ? DeviceObject().EventSettingsChanged() : kErrNoContextObject;
  });
}

bool CDriver::EventRegister(EventType type) {
  if (events_) events_->EventRegister(type);
  return events_ != nullptr;
}

bool CDriver::IsEventEnabled(EventType type) const {
  return events_ && events_->IsEventEnabled(type);
}

void CDriver::RaiseEvent(EventType type, int data, std::uint32_t timeStamp_ms) {
  if (events_) events_->RaiseEvent(type, data, timeStamp_ms);
}

void CDriver::UpdateEventVisibility() const {
  if (events_) events_->UpdateVisibility();
}

// ---- What one of the parts does ----

LogMsgWriter& CDriver::Log() const { return device_.Log(); }
DeviceBase& CDriver::Device() const { return device_; }
const NamedSettings& CDriver::Settings() const { return *settings_; }
CMemMGR& CDriver::MemoryManager() const { return *memory_; }
CComponentRef CDriver::CreateIOSubsystem() { return tree_->CreateIOSubsystem(); }
void CDriver::PulseSettingAttr26(CComponentRef setting) { settings_->PulseSettingAttr26(setting); }
void CDriver::PublishLostImagesCount() { statistics_->PublishLostImagesCount(); }
void CDriver::CountLostImages(std::uint32_t count) { statistics_->CountLostImages(count); }

CDeviceFuncObj& CDriver::DeviceObject() const { return chain_->DeviceObject(); }
CFuncObj& CDriver::BufferStep() const { return chain_->BufferStep(); }
CameraFormat CDriver::GetCameraFormat(CComponentRef setting) const {
  return chain_->GetCameraFormat(setting);
}
void CDriver::RunSteps(CFuncObj& first, CProcHead& request) { chain_->Run(first, request); }
void CDriver::UpdateAllFuncObjects() { chain_->UpdateAll(); }
void CDriver::CloseAllFuncObjects() { chain_->CloseAll(); }

void CDriver::UpdateRequestArray() { requests_->UpdateRequestArray(); }
void CDriver::StartWorkerThread() { worker_->Start(); }
void CDriver::StopWorkerThread() {
  // Without the worker no result comes, so nobody may go on waiting for one.
  requestMethods_->EndWaits();
  worker_->Stop();
}
void CDriver::PostRequestDone(TRequestResult result, CProcHead& request) {
  worker_->PostRequestDone(result, request);
}

int CDriver::LoadSystem(const std::string& name) { return storedSettings_->LoadSystem(name); }
void CDriver::AutoLoadSettings() { storedSettings_->AutoLoadSettings(); }
void CDriver::ActivateSystemSettings() { system_->Activate(); }
ImageProcessingOptimization CDriver::Optimization() const { return system_->Optimization(); }
ImageProcessingMode CDriver::ProcessingMode() const { return system_->ProcessingMode(); }

}  // namespace qx
