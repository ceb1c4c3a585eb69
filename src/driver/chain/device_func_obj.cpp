#include "driver/chain/device_func_obj.h"

#include "driver/driver.h"

namespace qx {

int CDeviceFuncObj::EventSettingsChanged() {
  Owner().UpdateEventVisibility();
  return kNoError;
}

}  // namespace qx
