#include "proptree/component.h"

#include <algorithm>
#include <utility>

#include "proptree/list_table.h"

namespace qx::proptree {
namespace {

// Both are guarded by the store's lock.
std::uint64_t lastSerial = 0;
std::uint32_t lastStamp = 0;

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
  while (stamp == 0 || stamp == -1) stamp = static_cast<int>(++lastStamp);
  return stamp;
}

void Component::DropStamps() {
  for (Component* level = this; level; level = level->parent) level->stamp = 0;
}

Method::Method(std::string name, MethodFunction function, UParam context)
    : Component(ComponentType::kMethod, std::move(name)), function(function), context(context) {}

List::List(std::string name, ListTable& table)
    : Component(ComponentType::kList, std::move(name)), table(table), id(table.Add(*this)) {}

List::~List() { table.Remove(id); }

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
