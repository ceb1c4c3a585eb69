/*
 * Holds the fallback answers for devices that capture nothing or store no defective pixels. The
 * refusals set the last error along with the code they return, while a change of event settings is
 * passed on to the driver and succeeds.
 */
#include "driver/chain/device_func_obj.h"

#include "driver/driver.h"
#include "runtime/error_report.h"

namespace qx {
namespace {

constexpr char kNoDefectStorage[] = "This device does not store defective pixels";

}  // namespace

int CDeviceFuncObj::QueryOutputFormatExecute(CProcHead&) {
  return SetLastError(kErrNotAvailable, "This device captures no images");
}

int CDeviceFuncObj::EventSettingsChanged() {
  Owner().UpdateEventVisibility();
  return kNoError;
}

int CDeviceFuncObj::ReadDefectivePixelData(std::vector<int>&, std::vector<int>&) {
  return SetLastError(kErrNotAvailable, kNoDefectStorage);
}

int CDeviceFuncObj::WriteDefectivePixelData(std::span<const int>, std::span<const int>) {
  return SetLastError(kErrNotAvailable, kNoDefectStorage);
}

}  // namespace qx
