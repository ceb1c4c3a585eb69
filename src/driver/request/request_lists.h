// Builds the template of the request lists, and the switches that go with it in every setting.
#pragma once

#include "driver/driver.h"
#include "qx/function_ref.h"

namespace qx {

// "Info" gets a result for `firstStep` and for each step behind it.
void FillRequestTemplate(CComponentRef requestTemplate, const CFuncObj* firstStep);

// The switches for the values that every request has. Those that the device cannot deliver are
// hidden.
RequestInfoItems BuiltInRequestInfoItems(FunctionRef<bool(EntryIndex)> isFeatureSupported);

void CreateRequestInfoSwitches(CComponentRef settingTemplate, const RequestInfoItems& items);

}  // namespace qx
