#include "driver/device/device_enumerator.h"

#include <omp.h>

#include <utility>

#include "driver/device/cpu_feature_report.h"
#include "driver/device/driver_configurator.h"
#include "runtime/property/property_builder.h"

namespace qx {
namespace {

constexpr char kCallbackListName[] = "Callbacks";

void LogCpuFeatures(const LogMsgWriter& log) {
  std::string report;
  const auto write =
      QueryCpuFeatures(nullptr, &report) ? &LogMsgWriter::writeTrace : &LogMsgWriter::writeError;
  (log.*write)("%s(%d): %s.\n", "qx::DeviceEnumerator::DeviceEnumerator", __LINE__, report.c_str());
}

}  // namespace

DeviceEnumerator::DeviceEnumerator(CComponentRef hostDeviceList, LogMsgWriter& log)
    : hostDeviceList_(hostDeviceList), log_(log) {
  LogCpuFeatures(log_);
  omp_set_dynamic(1);
}

DeviceEnumerator::~DeviceEnumerator() = default;

int DeviceEnumerator::RegisterLibWideFeatures(const LogMsgWriter& log) {
  const CComponentRef features = LibWideFeatureList();
  if (!features.IsValid()) {
    log.writeTrace(
        "%s: Driver has not been configured for the registration of lib-wide features. Please "
        "update your device manager.\n",
        "qx::DeviceEnumerator::RegisterLibWideFeatures");
    return kErrNoLibWideFeatures;
  }
  // The list outlives its enumerator, so an earlier one may have left it behind.
  callbacks_ = features.HasChild(kCallbackListName)
                   ? features.FindChild(kCallbackListName)
                   : AddList(features, {.name = kCallbackListName,
                                        .flags = kReadWrite | kHidden,
                                        .contentText = "Store callback handler here! ",
                                        .doc = "This list is meant as a container for the various "
                                               "callback handlers registered by the driver"});
  return kNoError;
}

void DeviceEnumerator::AddDevice(std::unique_ptr<DeviceBase> device) {
  std::string serial = device->Serial();
  devices_.try_emplace(std::move(serial), std::move(device));
}

}  // namespace qx
