// The six functions that a driver plug-in exports. They only create and destroy: an open device is
// used through its property tree. A host calls them one at a time, in the order of this file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qx/export.h"
#include "qx/handles.h"

namespace qx {

// Parameter of DriverSetParam: one kHandle record, the list for features of the whole library.
inline constexpr int kParamLibWideFeatureList = 2;

extern "C" {

// Hands a parameter to the driver, before the first DriverEnum. The first argument is not read.
QX_EXPORT int DriverSetParam(int unused, int parameter, const UParam* values, std::size_t count);

// No parameter can be read: the result is kErrNotSupported.
QX_EXPORT int DriverGetParam(int, int, int, int, int, int);

// Adds a list to `deviceList` for each board not yet in it. Returns the number of boards, and 0
// after a failure. May be repeated.
QX_EXPORT int DriverEnum(HComponent deviceList);

// Opens the device whose entry in the device list is `device`; `*driverData` receives its
// "DriverData" list. Returns 0 or a negative code, whose text is the thread's last error.
QX_EXPORT int DriverInit(HComponent device, HComponent* driverData);

// Closes a device that DriverInit opened.
QX_EXPORT int DriverClose(HComponent driverData);

// Ends the enumeration, once every device is closed.
QX_EXPORT int DriverEnumClose();

}  // extern "C"

}  // namespace qx
