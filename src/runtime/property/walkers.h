// Visits whole subtrees. A component that does not exist is passed over.
#pragma once

#include "qx/function_ref.h"
#include "runtime/property/component_ref.h"

namespace qx {

// `first` and the siblings after it, each list's entries before the list itself.
inline void ForEachSiblingRecursive(CComponentRef first, FunctionRef<void(CComponentRef)> visit) {
  for (const CComponentRef entry : EntryRange{first}) {
    if (entry.IsList()) ForEachSiblingRecursive(entry.FirstEntry(), visit);
    visit(entry);
  }
}

// `root`, then everything below it.
inline void ForEachComponentRecursive(CComponentRef root, FunctionRef<void(CComponentRef)> visit) {
  if (!root.IsValid()) return;
  visit(root);
  if (root.IsList()) ForEachSiblingRecursive(root.FirstEntry(), visit);
}

inline void SetComponentFlagRecursive(CComponentRef root, bool hidden) {
  ForEachComponentRecursive(root, [=](CComponentRef entry) { entry.SetHidden(hidden); });
}

inline void SetSiblingFlagRecursive(CComponentRef first, bool hidden) {
  ForEachSiblingRecursive(first, [=](CComponentRef entry) { entry.SetHidden(hidden); });
}

inline void SetLevelRecursive(CComponentRef root, FeatureLevel level) {
  ForEachComponentRecursive(root, [=](CComponentRef entry) { entry.SetAttr45(level); });
}

}  // namespace qx
