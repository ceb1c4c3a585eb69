/*
 * Answers questions about a component, changes what may be changed, and fills a description of it
 * in one go. A query wraps its records in Parameters, which checks number and kind as each one is
 * used. Items that follow from the component's state are worked out in a switch; the rest go
 * through the table of kept items to the component's attributes, and an item in neither ends in a
 * thrown Failure. Block size and value count are handed on before a lock is taken here. Reading
 * and switching the showing flags share the lock with other readers.
 */
#include "proptree/info.h"

#include <mutex>
#include <string>
#include <utility>

#include "proptree/failure.h"
#include "proptree/handlers.h"
#include "proptree/store.h"
#include "proptree/thread_state.h"
#include "proptree/values/values.h"

namespace qx::proptree {
namespace {

// The items that the library only keeps, and what they hold.
struct KeptItem {
  InfoItem item;
  ParamTag tag;
};

// The tag decides both what SetInfo accepts for the item and how GetKept labels the answer. Text
// items live in the attribute's `text`, the others in its `number`.
constexpr KeptItem kKeptItems[] = {
    {InfoItem::kDocString, ParamTag::kString},    {InfoItem::kContentText, ParamTag::kString},
    {InfoItem::kClassText, ParamTag::kString},    {InfoItem::kDisplayName, ParamTag::kString},
    {InfoItem::kMaxValueCount, ParamTag::kInt64}, {InfoItem::kMinValueCount, ParamTag::kInt64},
    {InfoItem::kUserPointer, ParamTag::kPointer}, {InfoItem::kLevel, ParamTag::kInt},
    {InfoItem::kRepresentation, ParamTag::kInt},
};

std::string Label(InfoItem item) {
  return "Information item " + std::to_string(static_cast<std::uint32_t>(item));
}

ParamTag TagOfKept(InfoItem item) {
  for (const KeptItem& kept : kKeptItems) {
    if (kept.item == item) return kept.tag;
  }
  // Items that GetInfo computes but SetInfo has no branch for, such as kParent, end here when
  // someone tries to set them.
  throw Failure{kErrUnsupportedParameter, Label(item) + " does not support this access"};
}

// The parameters of one query. Each is looked at only through the kind that the item expects,
// so that a number is never taken for a text's address.
struct Parameters {
  // Either integer kind will do. A kInt record passes through Normalized first, since callers read
  // the result at other widths, such as std::int64_t for a value count.
  UValue Number(std::size_t index) const {
    const UParam& record = At(index, ParamTag::kInt, ParamTag::kInt64);
    return record.tag == ParamTag::kInt ? Normalized(record.value, ValueType::kInt) : record.value;
  }
  // A null text counts as an empty one, so callers can build a std::string from the result.
  const char* Text(std::size_t index) const {
    const char* text = At(index, ParamTag::kString).value.As<const char*>();
    return text ? text : "";
  }
  // The first, as a kept item of that kind other than a text holds it.
  UValue Kept(ParamTag tag) const {
    // The tag matters only for pointers: a number item takes kInt or kInt64 alike, and GetKept
    // puts the table's tag on it again when it is read.
    return tag == ParamTag::kPointer ? At(0, ParamTag::kPointer).value : Number(0);
  }

  InfoItem item;
  // Not owned, so a Parameters must not outlive the call that brought the records.
  std::span<const UParam> records;

 private:
  // Records beyond those asked for are ignored. The test of `other` against kNone keeps a record
  // that is itself tagged kNone from matching the default.
  const UParam& At(std::size_t index, ParamTag tag, ParamTag other = ParamTag::kNone) const {
    if (index >= records.size())
      throw Failure{kErrWrongParamCount, Label(item) + " lacks a parameter"};
    const UParam& record = records[index];
    if (record.tag != tag && (other == ParamTag::kNone || record.tag != other)) {
      throw Failure{kErrInvalidInputParameter, Label(item) + " takes no parameter of kind " +
                                                   std::to_string(static_cast<int>(record.tag)) +
                                                   " in place " + std::to_string(index)};
    }
    return record;
  }
};

// Null becomes kInvalidHandle: a missing parent, base or sibling is an answer, not a failure.
UParam HandleOf(const Component* component) {
  return UParam::Handle(component ? component->Handle() : kInvalidHandle);
}

UParam Number(std::size_t number) { return UParam::Int(static_cast<int>(number)); }

// Parts that are not properties do not count, so a list without any property below it is at its
// default.
bool IsDefault(Component& component) {
  bool isDefault = true;
  ForEachAtAndBelow(component, [&](Component& part) {
    if (const Property* property = AsProperty(part)) isDefault = isDefault && property->IsDefault();
  });
  return isDefault;
}

// A list, or a property for which ValueOwner gives null, is named as its own owner.
const Component* ValueOwnerOf(Component& component) {
  const Property* property = AsProperty(component);
  const Component* owner = property ? property->ValueOwner() : nullptr;
  return owner ? owner : &component;
}

// Fails for an unknown name, where kHasChild answers 0.
const Component* ChildOf(const List& list, const std::string& name) {
  if (const Component* child = list.Find(name)) return child;
  throw Failure{kErrComponentNotFound, "List '" + list.name + "' has no component '" + name + "'"};
}

UParam GetKept(const Component& component, InfoItem item) {
  const ParamTag tag = TagOfKept(item);
  const Value value = component.Attribute(item);
  return tag == ParamTag::kString ? UParam::String(TextLoan().Lend(value.text))
                                  : UParam{tag, value.number};
}

// Only the step from muted to unmuted calls handlers; setting the same state again does nothing.
// The flag must be cleared before NoteUnmuted, which returns at once for a muted component. The
// store is unlocked while a handler's function runs, so `component` is not to be used after Run.
void SetMuted(LockedStore& store, Component& component, bool muted) {
  if (!std::exchange(component.muted, muted) || muted) return;
  PendingHandlers handlers;
  handlers.NoteUnmuted(component);
  handlers.Run(store);
}

// A change of flags that only show, such as a capture makes as its buffers come into use and go
// again: under the lock that readers share, so that it waits for none of them. Says false, having
// done nothing, for any other.
bool SetShowingFlags(HComponent handle, const Parameters& params) {
  const LockedStore store(handle, Access::kShared);
  Component& component = store->Get(handle);
  const auto mask = params.Number(1).As<ComponentFlags>();
  // One bit outside kShowingFlags sends the whole change to the caller's other path; it is never
  // split.
  if ((mask & ~kShowingFlags) != kNoFlags) return false;
  // Sharing the lock lets several threads get here at once, so they take turns. Declared after
  // `store`, this guard is released while the store is still held.
  const std::lock_guard turn(store->ShowingFlagsWriters(handle));
  component.SetShowingFlags(mask, params.Number(0).As<bool>());
  return true;
}

}  // namespace

UParam GetInfo(HComponent handle, InfoItem item, std::span<const UParam> records) {
  const Parameters params{item, records};
  // The one item whose parameter may be left out: without it, block 0 is meant.
  if (item == InfoItem::kBlockSize) {
    const int index = records.empty() ? 0 : params.Number(0).As<int>();
    return UParam::Int64(std::ssize(*ReadBlock(handle, index, Caller::kDriver)));
  }

  const LockedStore store(handle, Access::kShared);
  // Answered from Find, whose null is a valid result here, before Get is asked for a reference.
  if (item == InfoItem::kExists) return UParam::Int(store->Find(handle) != nullptr);
  Component& component = store->Get(handle);
  const List* parent = component.parent;
  // Looked up only when called, so that items that apply to any component do not require the
  // handle to be a list's.
  const auto list = [&]() -> const List& { return store->GetList(handle); };
  switch (item) {
    case InfoItem::kContents:
      return UParam::Handle(list().ContentsHandle());
    case InfoItem::kParent:
      return HandleOf(parent);
    case InfoItem::kBase:
      return HandleOf(component.base);
    case InfoItem::kValueCount:
      return Number(store->GetProperty(handle).Count());
    case InfoItem::kDictionarySize:
      return Number(store->GetProperty(handle).Choices().Entries().size());
    case InfoItem::kChild:
      return HandleOf(ChildOf(list(), params.Text(0)));
    case InfoItem::kName:
      return UParam::String(TextLoan().Lend(MakeText(component.name)));
    case InfoItem::kEntryCount:
      return Number(list().EntryCount());
    case InfoItem::kNextSibling:
      // Indices may have gaps, so this searches onward instead of taking the next index: a
      // component at index 2 asks for the first entry from 3 on.
      return HandleOf(parent ? parent->FirstFrom(component.index + 1) : nullptr);
    case InfoItem::kFirstSibling:
      return HandleOf(parent ? parent->FirstFrom(0) : nullptr);
    case InfoItem::kChangeStamp:
      return UParam::Int(component.Stamp());
    case InfoItem::kIsDefault:
      return UParam::Int(IsDefault(component));
    case InfoItem::kFlags:
      return UParam::Int64(component.Flags());
    case InfoItem::kType:
      return UParam::Int(static_cast<int>(component.type));
    case InfoItem::kHasChild:
      return UParam::Int(list().Find(params.Text(0)) != nullptr);
    case InfoItem::kValueOwner:
      return HandleOf(ValueOwnerOf(component));
    case InfoItem::kHandlersMuted:
      return UParam::Int(component.muted);
    case InfoItem::kFirstEntry:
      return HandleOf(list().FirstFrom(0));
    case InfoItem::kFreeIndex:
      return Number(list().LowestFreeIndex());
    case InfoItem::kHasEntries:
      return UParam::Int(list().FirstFrom(0) != nullptr);
    default:
      return GetKept(component, item);
  }
}

void SetInfo(HComponent handle, InfoItem item, std::span<const UParam> records) {
  const Parameters params{item, records};
  if (item == InfoItem::kValueCount) {
    return ResizeProperty(handle, params.Number(0).As<std::int64_t>(), Caller::kDriver);
  }

  // When this returns false, its shared lock is already released. That matters because a writer
  // waits for all readers to leave, and would wait forever for its own thread. The component is
  // therefore looked up afresh below.
  if (item == InfoItem::kFlags && SetShowingFlags(handle, params)) return;
  LockedStore store(handle);
  Component& component = store->Get(handle);
  if (item == InfoItem::kFlags) {
    component.SetFlags(params.Number(1).As<ComponentFlags>(), params.Number(0).As<bool>());
  } else if (item == InfoItem::kHandlersMuted) {
    // TagOfKept throws for an item that is not kept before `attributes` is touched, so no entry is
    // made for it.
    SetMuted(store, component, params.Number(0).As<bool>());
  } else if (const ParamTag tag = TagOfKept(item); tag == ParamTag::kString) {
    component.attributes[item] = {.text = MakeText(params.Text(0))};
  } else {
    component.attributes[item] = {params.Kept(tag)};
  }
}

ComponentDescription Describe(HComponent handle) {
  const LockedStore store(handle, Access::kShared);
  Component& component = store->Get(handle);
  const TextLoan loan;
  ComponentDescription description{
      .name = loan.Lend(MakeText(component.name)),
      .displayName = loan.Lend(component.Attribute(InfoItem::kDisplayName).text),
      .docString = loan.Lend(component.Attribute(InfoItem::kDocString).text),
      .type = component.type,
      .flags = component.Flags(),
      .level = component.Attribute(InfoItem::kLevel).number.As<FeatureLevel>()};
  // `count` means entries for a list and values for a property. A component that is neither keeps
  // the description's initial values for these fields.
  if (const List* list = AsList(component)) {
    description.count = static_cast<std::uint32_t>(list->EntryCount());
  } else if (const Property* property = AsProperty(component)) {
    description.format = loan.Lend(MakeText(property->Format()));
    description.count = static_cast<std::uint32_t>(property->Count());
    description.dictionarySize = static_cast<std::uint32_t>(property->Choices().Entries().size());
    // Only whether a limit exists is told, not its value.
    description.hasMin = property->Limit(kMinValue) != nullptr;
    description.hasMax = property->Limit(kMaxValue) != nullptr;
    description.hasStep = property->Limit(kStepWidth) != nullptr;
  }
  return description;
}

}  // namespace qx::proptree
