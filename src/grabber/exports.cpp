// The plug-in's entry points. The host calls them one at a time, so they take no lock.

#include <memory>

#include "driver/device/driver_configurator.h"
#include "grabber/driver/okran_driver.h"
#include "grabber/driver/okran_enumerator.h"
#include "qx/driver_exports.h"
#include "qx/module_version.h"
#include "runtime/error_report.h"
#include "runtime/family.h"

const std::uint16_t qxModuleVersion[4] = {1, 0, 0, 0};

namespace qx {
namespace {

// Made at load, and before the enumerator, which logs to it until it is gone.
LogMsgWriter& processLog = ProcessLog();
std::unique_ptr<OKRANEnumerator> enumerator;

template <typename Body>
int Export(const char* name, const Body& body) noexcept {
  try {
    return ResultOf(body);
  } catch (const std::exception& error) {
    processLog.writeError("%s(%s): Exception: %s(%d)\n", name, GetDriverName().c_str(),
                          error.what(), ErrorCodeOf(error));
    return SetLastError(ErrorCodeOf(error), error.what());
  }
}

}  // namespace

int DriverSetParam(int unused, int parameter, const UParam* values, std::size_t count) {
  return DriverConfiguratorWithCustomFeatureListSupport(processLog)
      .SetParam(unused, parameter, values, count);
}

int DriverGetParam(int a, int b, int c, int d, int e, int f) {
  return DriverConfiguratorWithCustomFeatureListSupport(processLog).GetParam({a, b, c, d, e, f});
}

int DriverEnum(HComponent deviceList) {
  int boards = 0;
  Export("DriverEnum", [&] {
    if (!enumerator) {
      enumerator = std::make_unique<OKRANEnumerator>(CComponentRef{deviceList});
      enumerator->RegisterLibWideFeatures(processLog);
    }
    boards = enumerator->Enumerate();
  });
  return boards;
}

int DriverInit(HComponent deviceEntry, HComponent* driverData) {
  return Export("DriverInit", [&] {
    if (!driverData)
      throw EDriver("No place was given for the driver's handle", kErrInvalidArgument);
    DeviceOKRAN* device = enumerator ? enumerator->FindDevice(CComponentRef{deviceEntry}) : nullptr;
    if (!device) throw EDriver("This driver has not enumerated such a device", kErrBadParameter);
    auto driver = std::make_unique<COkran>(enumerator->FrameBufferShare(), *device);
    // From here on the list owns the driver: DriverClose finds it there.
    *driverData = driver.release()->Lists().driverData.Handle();
  });
}

int DriverClose(HComponent driverData) {
  return Export("DriverClose", [&] { return DeleteDriverInstance(driverData); });
}

int DriverEnumClose() {
  return Export("DriverEnumClose", [] { enumerator.reset(); });
}

}  // namespace qx
