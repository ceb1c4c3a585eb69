// Adding, finding and removing entries, with derived lists kept in step. Called under the store's
// lock.
#pragma once

#include <memory>
#include <string_view>

#include "proptree/store.h"

namespace qx::proptree {

// Keeps a new list until it is registered, and returns its contents handle.
HComponent KeepUnregistered(Store& store, std::unique_ptr<Component> list);

// Both return the new entry's handle, and change nothing if they throw.
HComponent AddEntry(List& parent, std::unique_ptr<Component> entry, EntryIndex index);
HComponent Register(Store& store, List& parent, List& list, EntryIndex index);

// The entries that mirror `component` go with it; lists derived from it are cut loose.
void Destroy(Store& store, Component& component);

// Searches `list`, then `depth` further levels (all if negative). Null if the name is absent.
const Component* FindBelow(const List& list, std::string_view name, int depth);

}  // namespace qx::proptree
