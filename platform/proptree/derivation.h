// Copies and derived lists, and cutting a derived list loose. Called under the store's lock.
#pragma once

#include <memory>

#include "proptree/component.h"

namespace qx::proptree {

// A deep copy of all that `source` shows, without a base.
std::unique_ptr<Component> Copy(const Component& source);

// A component that has nothing of its own and follows `base`, down to its last entry.
std::unique_ptr<Component> Derive(Component& base);

// Like Derive, for the entry of a derived list that stands for `entry` of its base.
std::unique_ptr<Component> Mirror(Component& entry);

// Makes all that `component` inherits its own, so that its base can go.
void Detach(Component& component);

// Puts an entry at a free position. Derived lists are not told.
Component& Place(List& list, std::unique_ptr<Component> entry, EntryIndex index);

}  // namespace qx::proptree
