#include "driver/settings/system_settings.h"

#include <algorithm>

#include "driver/device/device_base.h"
#include "driver/request/worker.h"
#include "runtime/property/method_bridge.h"
#include "runtime/property/property_builder.h"
#include "runtime/text.h"

namespace qx {
namespace {

enum ProcessingControlEntry : EntryIndex { kOptimization, kProcessingMode };

constexpr DictEntry kPriorities[] = {
    {"Normal", ThreadPriority::kNormal},
    {"Above", ThreadPriority::kAboveNormal},
    {"High", ThreadPriority::kHighest},
    {"TimeCritical", ThreadPriority::kTimeCritical},
};
constexpr DictEntry kOptimizations[] = {
    {"MaximizeSpeed", ImageProcessingOptimization::kMaximizeSpeed},
    {"MinimizeMemoryUsage", ImageProcessingOptimization::kMinimizeMemoryUsage},
};
constexpr DictEntry kProcessingModes[] = {
    {"Default", ImageProcessingMode::kDefault},
    {"ProcessLatestOnly", ImageProcessingMode::kProcessLatestOnly},
};

void CreateImageProcessingControl(CComponentRef system, bool userControlled) {
  const CComponentRef list =
      AddList(system, {.index = system_entry::kImageProcessingControl,
                       .name = "ImageProcessingControl",
                       .level = FeatureLevel::kGuru,
                       .doc = "This list contains various features to control the way image "
                              "processing is done on the host system"});
  AddProperty(list, IntProperty{.index = kOptimization,
                                .name = "ImageProcessingOptimization",
                                .dictionary = kOptimizations,
                                .value = ImageProcessingOptimization::kMinimizeMemoryUsage,
                                .level = FeatureLevel::kGuru,
                                .doc = "Use this property to influence the behaviour of the "
                                       "internal image processing algorithms"});
  if (!userControlled) return;
  AddProperty(list, IntProperty{.index = kProcessingMode,
                                .name = "ImageProcessingMode",
                                .dictionary = kProcessingModes,
                                .value = ImageProcessingMode::kDefault,
                                .level = FeatureLevel::kGuru,
                                .doc = "Use this property to influence the behaviour of the "
                                       "internal image processing pipeline"});
}

}  // namespace

SystemSettings::SystemSettings(const DriverLists& lists, const DeviceBase& device,
                               RequestPool& requests, Worker& worker)
    : lists_(lists), log_(device.Log()), requests_(requests), worker_(worker) {
  handler_ = AddMethod<&SystemSettings::UpdateSystemSettings>(
      lists.callbacks, *this, {.name = "DriverUpdateSystemSettings@i"});
  AddProperty(lists.systemTemplate,
              IntProperty{.index = system_entry::kWorkerPriority,
                          .name = "WorkerPriority",
                          .dictionary = kPriorities,
                          .value = ThreadPriority::kTimeCritical,
                          .level = FeatureLevel::kGuru,
                          .doc = "Defines the priority of the internal worker thread that manages "
                                 "the communication with the user application"});
  AddProperty(lists.systemTemplate,
              IntProperty{.index = system_entry::kRequestCount,
                          .name = "RequestCount",
                          .min = 1,
                          .max = kMaxRequestCount,
                          .value = std::max(device.DefaultRequestCount(), 1),
                          .level = FeatureLevel::kExpert,
                          .representation = Representation::kPlainNumber,
                          .doc = "Defines the number of request objects available. Can be "
                                 "increased if needed"});
  CreateImageProcessingControl(lists.systemTemplate,
                               device.IsUserControlledImageProcessingEnabled());
}

void SystemSettings::Activate() {
  lists_.system.AttachHandler(handler_);
  UpdateSystemSettings();
}

int SystemSettings::UpdateSystemSettings() {
  try {
    const CComponentRef system = lists_.system;
    worker_.SetPriority(system.Child(system_entry::kWorkerPriority).ReadAs<ThreadPriority>());
    const CComponentRef control = system.Child(system_entry::kImageProcessingControl);
    optimization_ = control.Child(kOptimization).ReadAs<ImageProcessingOptimization>();
    if (const CComponentRef mode = control.Child(kProcessingMode); mode.IsValid()) {
      processingMode_ = mode.ReadAs<ImageProcessingMode>();
    }
    requests_.UpdateRequestArray();  // last, as it is the one that can fail
    return kNoError;
  } catch (const Eqx& error) {
    return ReportError(log_, "qx::CDriver::UpdateSystemSettings", error.getErrorCode(),
                       sprintfToString("Failed to update system settings(%s/%d)", error.what(),
                                       error.getErrorCode()));
  }
}

}  // namespace qx
