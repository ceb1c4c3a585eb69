#include "proptree/component.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "proptree/call_gate.h"
#include "proptree/list_table.h"

namespace qx::proptree {
namespace {

// Components of different groups are made and changed at the same time.
std::atomic<std::uint64_t> lastSerial = 0;
std::atomic<std::uint32_t> lastStamp = 0;

}  // namespace

Component::Component(ComponentType type, std::string name)
    : type(type), serial(++lastSerial), name(std::move(name)) {}

// What still derives from it goes at the same time.
Component::~Component() {
  LeaveBase();
  for (Component* follower : derived) follower->base = nullptr;
}

HComponent Component::Handle() const {
  if (parent) return MakeHandle(parent->id, index);
  const List& list = *AsList(*this);
  return list.id == ListTable::kRootId ? kRootHandle : list.ContentsHandle();
}

ComponentId Component::Id() const {
  const List* list = AsList(*this);
  return {list ? list->ContentsHandle() : Handle(), serial};
}

void Component::SetFlags(ComponentFlags mask, bool on) {
  ownFlagBits |= mask;
  flags = on ? flags | mask : flags & ~mask;
  Renew();
}

void Component::SetAllFlags(ComponentFlags all) {
  ownFlagBits = ~kNoFlags;
  flags = all;
  Renew();
}

void Component::SetShowingFlags(ComponentFlags mask, bool on) {
  ownFlagBits |= mask;
  flags = on ? flags | mask : flags & ~mask;
  RenewFlags();
}

ComponentFlags Component::InheritedFlags() const {
  const ComponentFlags own = flags & ownFlagBits;
  return base ? own | (base->Flags() & ~ownFlagBits) : own;
}

// Renew for a change of flags alone, which changes nothing else that a node inherits.
void Component::RenewFlags() {
  const ComponentFlags shown = InheritedFlags();
  if (shown == Flags()) return;
  shownFlags_.store(shown, std::memory_order_relaxed);
  for (Component* follower : derived) follower->RenewFlags();
}

// What each derived node inherits depends only on what it holds and on its base, so the renewal
// stops where nothing changed.
void Component::Renew() {
  if (!RenewInherited()) return;
  for (Component* follower : derived) follower->Renew();
}

bool Component::RenewInherited() {
  const ComponentFlags shown = InheritedFlags();
  const Component* handlerHolder = !handlers.empty() ? this
                                   : base            ? base->firstHandlerHolder_
                                                     : nullptr;
  const Component* callbackHolder = !callbacks.empty() ? this
                                    : base             ? base->firstCallbackHolder_
                                                       : nullptr;
  const bool changed = shown != Flags() || handlerHolder != firstHandlerHolder_ ||
                       callbackHolder != firstCallbackHolder_;
  shownFlags_.store(shown, std::memory_order_relaxed);
  firstHandlerHolder_ = handlerHolder;
  firstCallbackHolder_ = callbackHolder;
  return changed;
}

Value Component::Attribute(InfoItem item) const {
  if (const auto own = attributes.find(item); own != attributes.end()) return own->second;
  return base ? base->Attribute(item) : Value{};
}

void Component::DeriveFrom(Component& newBase) {
  newBase.derived.push_back(this);
  base = &newBase;
  Renew();
}

void Component::ForgetBase() {
  LeaveBase();
  mirrorsEntry = false;
  Renew();
}

void Component::LeaveBase() {
  if (base) std::erase(base->derived, this);
  base = nullptr;
}

// Sequentially consistent, as the number that a write in place changes is, since that write drops
// the stamps under a lock that readers share: a reader that draws a stamp after the write has
// looked at it then reads the new number, and never keeps a stamp that its value is older than.
int Component::Stamp() {
  int current = stamp.load();
  while (current == 0) {
    int drawn = 0;
    while (drawn == 0 || drawn == -1) drawn = static_cast<int>(++lastStamp);
    // The root is shared by all groups: of two threads drawing at once, the first one's stamp
    // holds.
    if (stamp.compare_exchange_strong(current, drawn)) return drawn;
  }
  return current;
}

void Component::DropStamps() {
  for (Component* level = this; level; level = level->parent) {
    if (level->stamp.load() != 0) level->stamp.store(0);
  }
}

Method::Method(std::string name, MethodFunction function, UParam context)
    : Component(ComponentType::kMethod, std::move(name)), function(function), context(context) {}

List::List(std::string name, ListTable& table)
    : Component(ComponentType::kList, std::move(name)),
      table(table),
      id(table.Add(*this)),
      gate(std::make_shared<CallGate>()) {}

List::~List() {
  RetireGate(*this);  // copies of its methods may outlive it
  table.Remove(id);
}

Component* List::FirstFrom(std::size_t position) const {
  while (position < entries.size() && !entries[position]) ++position;
  return At(position);
}

Component* List::Find(std::string_view entryName) const {
  for (const auto& entry : entries) {
    if (entry && entry->name == entryName) return entry.get();
  }
  return nullptr;
}

std::size_t List::EntryCount() const {
  return std::ranges::count_if(entries, [](const auto& entry) { return entry != nullptr; });
}

std::size_t List::LowestFreeIndex() const {
  return std::find(entries.begin(), entries.end(), nullptr) - entries.begin();
}

}  // namespace qx::proptree
