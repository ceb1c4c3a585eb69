// The callbacks that run before a read and before a store. Both functions may leave the store's
// lock, and so return the property as they find it afterwards; they throw if it is gone.
#pragma once

#include <span>

#include "proptree/store.h"

namespace qx::proptree {

Property& RunReadCallbacks(LockedStore& store, Property& property);

// Throws if a callback refuses the values.
Property& RunValidateCallbacks(LockedStore& store, Property& property,
                               std::span<const Value> values);

}  // namespace qx::proptree
