// The information items of a component. Each function takes the store's lock itself.
#pragma once

#include <span>

#include "qx/prop_handling.h"

namespace qx::proptree {

UParam GetInfo(HComponent handle, InfoItem item, std::span<const UParam> params);
void SetInfo(HComponent handle, InfoItem item, std::span<const UParam> params);
ComponentDescription Describe(HComponent handle);

}  // namespace qx::proptree
