// The properties through which a host knows a device before it opens it.
#pragma once

#include "driver/device/device_base.h"
#include "runtime/property/property_builder.h"

namespace qx {

inline constexpr DictEntry kDeviceStates[] = {
    {"Absent", DeviceState::kAbsent},
    {"Present", DeviceState::kPresent},
    {"Initializing", DeviceState::kInitializing},
    {"Unreachable", DeviceState::kUnreachable},
    {"PowerDown", DeviceState::kPowerDown},
};

inline constexpr DictEntry kNoYes[] = {{"No", 0}, {"Yes", 1}};

// Named by the serial number, with every device_entry but "UserData".
CComponentRef CreateDeviceList(CComponentRef hostDeviceList, const DeviceDescription& device);

}  // namespace qx
