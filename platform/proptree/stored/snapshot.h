// The values of a list, taken out of the tree: what is saved, loaded and copied.
#pragma once

#include <string>
#include <vector>

#include "proptree/component.h"

namespace qx::proptree {

struct StoredValue {
  Value value;
  Text choice;  // Its dictionary text, if it has one. A load goes by that.
};

// A list with its entries, or a property with its values.
struct Snapshot {
  std::string name;
  ComponentType type = ComponentType::kList;
  bool isBinary = false;
  bool isInherited = false;
  bool isResized = false;  // The values are inherited, but their number is not.
  std::vector<StoredValue> values;
  std::vector<Snapshot> entries;
};

enum class Purpose {
  kSave,     // The host-writable values, outside kNotStored lists.
  kCopy,     // All values, none marked as inherited.
  kRestore,  // No values: every property is marked as inherited.
};

// Both are called under the store's lock.
Snapshot TakeSnapshot(const List& list, Purpose purpose);
std::unique_ptr<Component> BuildFromSnapshot(const Snapshot& snapshot, ListTable& table);

}  // namespace qx::proptree
