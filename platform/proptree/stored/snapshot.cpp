/*
 * Takes a list out of the tree as a nested Snapshot and builds a new list or property from one.
 * Both directions recurse through lists and end at properties. The purpose settles which entries
 * are taken and whether their values come along or only a mark of inheritance.
 */
#include "proptree/stored/snapshot.h"

#include "proptree/property.h"
#include "proptree/structure.h"

namespace qx::proptree {
namespace {

Snapshot SnapshotOf(const Property& property, Purpose purpose) {
  Snapshot snapshot{.name = property.name, .type = property.type};
  if (purpose == Purpose::kRestore) {
    // No values are taken and isResized stays false, so a load from this snapshot restores the
    // property without resizing it.
    snapshot.isInherited = true;
    return snapshot;
  }
  snapshot.isBinary = property.Has(kBinary);
  // A copy leaves this unset even where the source inherits, so the destination is written with
  // the values shown.
  snapshot.isInherited = purpose == Purpose::kSave && property.base && !property.OwnsValues();
  snapshot.isResized = snapshot.isInherited && property.OwnsCount();
  // Found along the bases, once for all values.
  const Dictionary& choices = property.Choices();
  for (Value& value : property.ShownValues()) {
    const auto* entry = choices.Find(value.number);
    snapshot.values.push_back({std::move(value), entry ? entry->text : nullptr});
  }
  return snapshot;
}

bool Belongs(const Component& entry, Purpose purpose) {
  // Methods are refused for every purpose, because TakeSnapshot treats whatever is not a list as a
  // property.
  if (entry.type == ComponentType::kMethod) return false;
  if (purpose != Purpose::kSave) return true;
  if (entry.type == ComponentType::kList) return !entry.Has(kNotStored);
  return entry.Has(kWritable) && entry.type != ComponentType::kPointerProperty;
}

std::unique_ptr<Component> BuildProperty(const Snapshot& snapshot) {
  auto property = std::make_unique<Property>(snapshot.name, ValueTypeOf(snapshot.type), "");
  // Read-only, or a plain number beside a stored choice would read as that choice.
  property->SetAllFlags(snapshot.isBinary ? kInfo | kBinary : kInfo);
  property->StartWith(snapshot.values.size());
  for (std::size_t i = 0; i < snapshot.values.size(); ++i) {
    const auto& [value, choice] = snapshot.values[i];
    if (choice) property->OwnChoices().Add(*choice, value.number);
    // Written as the driver, since the kInfo flag set above makes the property read-only.
    property->Write({&value, 1}, i, Caller::kDriver);
  }
  return property;
}

}  // namespace

Snapshot TakeSnapshot(const List& list, Purpose purpose) {
  Snapshot snapshot{.name = list.name};
  list.ForEachEntry([&](Component& entry) {
    if (!Belongs(entry, purpose)) return;
    snapshot.entries.push_back(AsList(entry) ? TakeSnapshot(*AsList(entry), purpose)
                                             : SnapshotOf(*AsProperty(entry), purpose));
  });
  return snapshot;
}

std::unique_ptr<Component> BuildFromSnapshot(const Snapshot& snapshot, ListTable& table) {
  if (snapshot.type != ComponentType::kList) return BuildProperty(snapshot);
  auto list = std::make_unique<List>(snapshot.name, table);
  list->SetAllFlags(kReadWrite);
  for (const Snapshot& entry : snapshot.entries) {
    // An empty or repeated name makes AddEntry throw; the half-built list then goes with its
    // unique_ptr.
    AddEntry(*list, BuildFromSnapshot(entry, table), kAnyIndex);
  }
  return list;
}

}  // namespace qx::proptree
