// Bringing many values into a list whose handlers change what its properties accept: loading,
// copying and restoring. Each function takes the store's lock itself.
#pragma once

#include "proptree/stored/snapshot.h"

namespace qx::proptree {

// Loads all it can. Unless `flags` has kIgnoreLimitErrors, it then throws for the first value that
// broke a limit.
void Load(HComponent list, const Snapshot& snapshot, StorageFlags flags);

// Returns the number of properties matched.
std::size_t CopyContents(HComponent destination, HComponent source);

void RestoreDefault(HComponent component);

}  // namespace qx::proptree
