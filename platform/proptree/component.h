// The nodes of the tree. All of it is guarded by the lock of its group in the store; only the
// stamps and the flags that only show are written while readers share that lock, and the root's
// stamp under others' locks too.
//
// A derived list has a node of its own for every entry of its base. Such a node holds only what was
// set in it, and keeps where along `base` each of the rest is to be found, so that no read walks a
// chain as long as the derivation is deep. Whatever changes what a node holds itself or its base
// renews that, down the derived nodes as far as it changes anything.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "proptree/values/value.h"

namespace qx::proptree {

class ListTable;
struct CallGate;
struct List;

// The flags that only tell a host how to show a component: no right, value or rule of the library
// depends on them.
inline constexpr ComponentFlags kShowingFlags = kHidden | kHostHint;

// The position part of a list's contents handle; no entry can have it.
inline constexpr EntryIndex kContentsIndex = kLowestFreeIndex;

// Finds a component again after the lock was left, but never another that has taken its place.
struct ComponentId {
  HComponent handle = kInvalidHandle;
  std::uint64_t serial = 0;

  friend auto operator<=>(const ComponentId&, const ComponentId&) = default;
};

struct Component {
  Component(ComponentType type, std::string name);
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  // Its handle as an entry; a list without a parent has only its contents handle.
  HComponent Handle() const;
  ComponentId Id() const;

  ComponentFlags Flags() const { return shownFlags_.load(std::memory_order_relaxed); }
  bool Has(ComponentFlags flag) const { return (Flags() & flag) != 0; }
  void SetFlags(ComponentFlags mask, bool on);
  void SetAllFlags(ComponentFlags all);
  // SetFlags for flags in kShowingFlags only, which renews nothing but the flags: it may run while
  // readers share the lock, one such writer of the group at a time.
  void SetShowingFlags(ComponentFlags mask, bool on);

  // The nearest of it and its bases with handlers, or with callbacks, of its own; null for none.
  const Component* FirstHandlerHolder() const { return firstHandlerHolder_; }
  const Component* FirstCallbackHolder() const { return firstCallbackHolder_; }

  // To be called after what it holds itself, or its base, changed.
  void Renew();

  // One of the texts and numbers that the library merely keeps.
  Value Attribute(InfoItem item) const;

  void DeriveFrom(Component& newBase);
  void ForgetBase();

  // Stamps are drawn when asked for, so that a write has only to drop the old ones.
  int Stamp();
  void DropStamps();

  const ComponentType type;
  const std::uint64_t serial;
  std::string name;
  List* parent = nullptr;
  EntryIndex index = 0;

  Component* base = nullptr;
  std::vector<Component*> derived;
  bool mirrorsEntry = false;  // It is here only because the base of its parent has this entry.

  ComponentFlags flags = kNoFlags;
  ComponentFlags ownFlagBits = kNoFlags;
  bool muted = false;
  std::atomic<int> stamp = 0;         // 0: none drawn since the last change.
  std::vector<ComponentId> handlers;  // Handlers and callbacks add to those of the base.
  std::vector<HCallback> callbacks;
  std::map<InfoItem, Value> attributes;
  // Of a method or property that copies or mirrors another: the gate of the list of the root that
  // its function or callbacks came from, which they go through wherever this one is placed.
  std::shared_ptr<CallGate> codeGate;

 protected:
  // Takes anew from the base what it inherits; true if that changed anything.
  virtual bool RenewInherited();

 private:
  void LeaveBase();
  ComponentFlags InheritedFlags() const;
  void RenewFlags();

  // Read by readers while SetShowingFlags changes it.
  std::atomic<ComponentFlags> shownFlags_ = kNoFlags;
  const Component* firstHandlerHolder_ = nullptr;
  const Component* firstCallbackHolder_ = nullptr;
};

struct Method : Component {
  Method(std::string name, MethodFunction function, UParam context);

  const MethodFunction function;
  const UParam context;
};

struct List : Component {
  // Holds an ID in `table` for as long as it lives.
  List(std::string name, ListTable& table);
  ~List() override;

  HComponent ContentsHandle() const { return MakeHandle(id, kContentsIndex); }

  Component* At(std::size_t position) const {
    return position < entries.size() ? entries[position].get() : nullptr;
  }
  Component* FirstFrom(std::size_t position) const;
  Component* Find(std::string_view entryName) const;
  std::size_t EntryCount() const;
  std::size_t LowestFreeIndex() const;

  template <typename Visit>
  void ForEachEntry(const Visit& visit) const {
    for (const auto& entry : entries) {
      if (entry) visit(*entry);
    }
  }

  ListTable& table;
  const ListId id;
  std::vector<std::unique_ptr<Component>> entries;  // By position; null in the gaps.
  // Only a list of the root, or one without a parent, counts the calls below it. Made with the
  // list, so that a call entered under a shared lock finds it.
  std::shared_ptr<CallGate> gate;
};

inline const List* AsList(const Component& component) {
  return component.type == ComponentType::kList ? static_cast<const List*>(&component) : nullptr;
}

// Visits all below `component` by position, each list after its entries, and `component` last.
template <typename Visit>
void ForEachAtAndBelow(Component& component, const Visit& visit) {
  if (const List* list = AsList(component)) {
    list->ForEachEntry([&](Component& entry) { ForEachAtAndBelow(entry, visit); });
  }
  visit(component);
}

// Visits `component` and all that derive from it, directly or not.
template <typename Visit>
void ForEachCounterpart(Component& component, const Visit& visit) {
  visit(component);
  for (Component* derived : component.derived) ForEachCounterpart(*derived, visit);
}

}  // namespace qx::proptree
