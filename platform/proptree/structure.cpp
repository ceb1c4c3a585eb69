#include "proptree/structure.h"

#include <utility>
#include <vector>

#include "proptree/derivation.h"
#include "proptree/failure.h"

namespace qx::proptree {
namespace {

bool IsAtOrBelow(const Component& component, const Component& top) {
  return &component == &top || (component.parent && IsAtOrBelow(*component.parent, top));
}

// The position that `entry` can take in `parent`; throws if there is none.
EntryIndex Admit(List& parent, Component& entry, EntryIndex wanted) {
  const auto refuse = [&](int code, const char* reason) {
    throw Failure{code, "Cannot add '" + entry.name + "' to list '" + parent.name + "': " + reason};
  };
  if (entry.name.empty()) refuse(kErrInvalidInputParameter, "it has no name");
  const std::size_t index = wanted >= kLowestFreeIndex ? parent.LowestFreeIndex() : wanted;
  if (index >= kContentsIndex) refuse(kErrCantRegisterComponent, "the list is full");
  if (parent.At(index)) refuse(kErrListEntryOccupied, "the position is taken");
  if (parent.Find(entry.name)) refuse(kErrComponentAlreadyRegistered, "the name is taken");

  std::size_t holders = 0;
  ForEachCounterpart(parent, [&](const Component& holder) {
    if (IsAtOrBelow(holder, entry)) refuse(kErrCantRegisterComponent, "it would hold itself");
    ++holders;
  });
  std::size_t listsPerMirror = 0;
  ForEachAtAndBelow(entry, [&](const Component& part) { listsPerMirror += AsList(part) ? 1 : 0; });
  parent.table.RequireRoomFor((holders - 1) * listsPerMirror);
  return static_cast<EntryIndex>(index);
}

// A derived list's own entry of the same position or name hides the base's.
HComponent PlaceAndMirror(List& parent, std::unique_ptr<Component> entry, EntryIndex index) {
  Component& placed = Place(parent, std::move(entry), index);
  for (Component* component : parent.derived) {
    auto& derived = static_cast<List&>(*component);
    if (!derived.At(index) && !derived.Find(placed.name)) {
      PlaceAndMirror(derived, Mirror(placed), index);
    }
  }
  return placed.Handle();
}

// Sees to it that nothing derives from `component` or from anything below it but what goes with
// `doomed`: that is left as it is, or cutting a chain of derived lists loose from the top would
// hand all that each inherits to the next, down to the end of the chain.
void ReleaseDerived(Store& store, Component& component, const Component& doomed) {
  for (std::size_t kept = 0; kept < component.derived.size();) {
    Component& derived = *component.derived[component.derived.size() - 1 - kept];
    if (IsAtOrBelow(derived, doomed)) {
      ++kept;
    } else if (derived.mirrorsEntry) {
      Destroy(store, derived);
    } else {
      Detach(derived);
    }
  }
  if (const List* list = AsList(component)) {
    list->ForEachEntry([&](Component& entry) { ReleaseDerived(store, entry, doomed); });
  }
}

}  // namespace

HComponent KeepUnregistered(Store& store, std::unique_ptr<Component> list) {
  const HComponent handle = list->Handle();
  store.parentless[ListIdOf(handle)] = std::move(list);
  return handle;
}

HComponent AddEntry(List& parent, std::unique_ptr<Component> entry, EntryIndex index) {
  index = Admit(parent, *entry, index);
  return PlaceAndMirror(parent, std::move(entry), index);
}

HComponent Register(Store& store, List& parent, List& list, EntryIndex index) {
  if (list.parent || list.id == ListTable::kRootId) {
    throw Failure{kErrComponentHasOwnerAlready, "List '" + list.name + "' has its place already"};
  }
  index = Admit(parent, list, index);
  return PlaceAndMirror(parent, std::move(store.parentless.extract(list.id).mapped()), index);
}

void Destroy(Store& store, Component& component) {
  if (component.Handle() == kRootHandle) {
    throw Failure{kErrUnsupportedOperation, "The root list cannot be deleted"};
  }
  ReleaseDerived(store, component, component);
  if (List* parent = component.parent) {
    parent->entries[component.index].reset();
    parent->DropStamps();
  } else {
    store.parentless.erase(ListIdOf(component.Handle()));
  }
}

const Component* FindBelow(const List& list, std::string_view name, int depth) {
  for (std::vector level{&list}; !level.empty(); --depth) {
    std::vector<const List*> next;
    for (const List* candidate : level) {
      if (const Component* found = candidate->Find(name)) return found;
      candidate->ForEachEntry([&](const Component& entry) {
        if (depth != 0 && AsList(entry)) next.push_back(AsList(entry));
      });
    }
    level = std::move(next);
  }
  return nullptr;
}

}  // namespace qx::proptree
