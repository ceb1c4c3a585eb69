#include "driver/chain/device_func_obj.h"

namespace qx {

int CDeviceFuncObj::EventSettingsChanged() { return kNoError; }

}  // namespace qx
