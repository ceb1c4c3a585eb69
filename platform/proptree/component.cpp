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

Component::~Component() { ForgetBase(); }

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
}

void Component::SetAllFlags(ComponentFlags all) {
  ownFlagBits = ~kNoFlags;
  flags = all;
}

Value Component::Attribute(InfoItem item) const {
  if (const auto own = attributes.find(item); own != attributes.end()) return own->second;
  return base ? base->Attribute(item) : Value{};
}

void Component::DeriveFrom(Component& newBase) {
  newBase.derived.push_back(this);
  base = &newBase;
}

void Component::ForgetBase() {
  if (base) std::erase(base->derived, this);
  base = nullptr;
  mirrorsEntry = false;
}

int Component::Stamp() {
  int current = stamp.load(std::memory_order_relaxed);
  while (current == 0) {
    int drawn = 0;
    while (drawn == 0 || drawn == -1) drawn = static_cast<int>(++lastStamp);
    // The root is shared by all groups: of two threads drawing at once, the first one's stamp
    // holds.
    if (stamp.compare_exchange_strong(current, drawn, std::memory_order_relaxed)) return drawn;
  }
  return current;
}

void Component::DropStamps() {
  for (Component* level = this; level; level = level->parent) {
    if (level->stamp.load(std::memory_order_relaxed) != 0) {
      level->stamp.store(0, std::memory_order_relaxed);
    }
  }
}

Method::Method(std::string name, MethodFunction function, UParam context)
    : Component(ComponentType::kMethod, std::move(name)), function(function), context(context) {}

List::List(std::string name, ListTable& table)
    : Component(ComponentType::kList, std::move(name)), table(table), id(table.Add(*this)) {}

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
