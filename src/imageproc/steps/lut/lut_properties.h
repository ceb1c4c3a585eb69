// The entries of the "LUTOperations" list, and how their limits and visibility follow each other.
#pragma once

#include "runtime/property/component_ref.h"

namespace qx {

// Creates all but the tables' import methods, and attaches no handler.
void CreateLutProperties(CComponentRef list);

// For any entry of a "LUTOperations" list.
void FollowLutOperation(CComponentRef settings);

// For any entry of one table's list.
void FollowGammaMode(CComponentRef lut);
void FollowValueCount(CComponentRef lut);

}  // namespace qx
