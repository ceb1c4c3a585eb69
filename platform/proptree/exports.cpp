// The C boundary: checks the pointers, and turns every failure into a code and the last error.

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "proptree/call_gate.h"
#include "proptree/derivation.h"
#include "proptree/failure.h"
#include "proptree/info.h"
#include "proptree/store.h"
#include "proptree/stored/list_xml.h"
#include "proptree/stored/loading.h"
#include "proptree/stored/storage.h"
#include "proptree/structure.h"
#include "proptree/thread_state.h"
#include "proptree/values/values.h"
#include "qx/prop_handling.h"

namespace qx {
namespace {

using namespace proptree;

// A success leaves the last error as it was, so it may still describe an earlier failure. Failure
// is caught first to keep its own code, while anything else becomes kErrExceptionCaught.
template <typename Operation>
int Guarded(const Operation& operation) {
  try {
    operation();
    return kNoError;
  } catch (Failure& failure) {
    LastError() = std::move(failure);
  } catch (const std::exception& exception) {
    LastError() = {kErrExceptionCaught, exception.what()};
  } catch (...) {
    LastError() = {kErrExceptionCaught, "A method, handler or callback threw an exception"};
  }
  return LastError().code;
}

template <typename T>
T* Required(T* pointer) {
  if (!pointer) throw Failure{kErrInvalidInputParameter, "A required pointer is null"};
  return pointer;
}

// A null pointer is accepted with a count of 0, so callers may pass nothing for an empty array.
template <typename T>
std::span<T> Array(T* first, std::size_t count) {
  return {count == 0 ? first : Required(first), count};
}

// Checks the pointer against the count only. Whether type and count suit the property is left to
// the functions that receive the block.
ValueBlock Checked(ValueBlock block) {
  Array(block.values, block.count);
  return block;
}

// Stores a result. The place for it is checked first, so that a bad call changes nothing.
template <typename T, typename Operation>
int GuardedInto(T* result, const Operation& operation) {
  return Guarded([&] {
    // If the operation throws, the assignment is not reached and the caller's variable keeps its
    // old value.
    Required(result);
    *result = operation();
  });
}

// Says whether the text fitted; a null buffer only asks for the size.
bool CopyOut(const std::string& text, char* buffer, std::size_t& size) {
  // The needed size, with the terminating null, is stored before either check, so the caller
  // learns it in each case. "abc" needs 4: with room for 3 nothing is copied, the result is false
  // and size becomes 4.
  const std::size_t room = std::exchange(size, text.size() + 1);
  if (!buffer) return true;
  if (room < size) return false;
  std::memcpy(buffer, text.c_str(), size);
  return true;
}

// A text for a line of its own, or for a field of one that tabs divide.
std::string OneLine(std::string text) {
  std::ranges::replace_if(
      text, [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
  return text;
}

void RequireRoom(bool fitted) {
  if (!fitted) throw Failure{kErrInputBufferTooSmall, "The buffer is too small"};
}

// Shared by copying and deriving, which differ in `make` alone. The new lists are put into the
// group of the source, since derived nodes and their base point at each other and must be guarded
// by one lock.
template <typename Make>
int CreateListLike(HComponent* list, HComponent model, const char* name, const Make& make) {
  return GuardedInto(list, [&] {
    const LockedStore store;
    List& source = store->GetList(model);
    // The lambda bounds the life of `join`, so it covers just the lists that `make` creates.
    auto created = [&] {
      const NewListsInto join(store->lists, store->lists.GroupOf(source.id));
      return make(source);
    }();
    // `make` has already given the list the name of its source; a null or empty name leaves it so.
    if (name && *name) created->name = name;
    return KeepUnregistered(*store, std::move(created));
  });
}

// `blockSize` counts in block mode only. There the block travels as the pointer of a single string
// value, and its length comes from `blockSize` rather than from a terminating null, so the bytes
// may contain nulls.
int WriteAs(Caller caller, HComponent property, ValueBlock values, int index, WriteMode mode,
            std::size_t blockSize) {
  return Guarded([&] {
    Checked(values);
    if (mode == WriteMode::kValues) return WriteValues(property, values, index, caller);
    if (mode != WriteMode::kBlock) throw Failure{kErrInvalidInputParameter, "Unknown write mode"};
    if (values.type != ValueType::kString || values.count != 1) {
      throw Failure{kErrInvalidInputParameter, "A block is written as one string value"};
    }
    const auto bytes = Array(values.values->As<const char*>(), blockSize);
    WriteBlock(property, {bytes.data(), bytes.size()}, index, caller);
  });
}

int ReadBinaryAs(Caller caller, HComponent property, void* destination, std::size_t size,
                 int index) {
  return Guarded([&] {
    const Text block = ReadBlock(property, index, caller);
    // The size is checked before the pointer, and an empty block needs no destination at all. A
    // block of 10 bytes read into room for 16 fills the first 10 and leaves the other 6 untouched.
    RequireRoom(block->size() <= size);
    if (!block->empty()) std::memcpy(Required(destination), block->data(), block->size());
  });
}

Snapshot ReadSnapshot(const char* name, StorageFlags flags, StorageScope scope) {
  return FromXml(StorageFor(flags, scope)->Read(Required(name)), name);
}

}  // namespace

int qxPropCreateList(HComponent* list, const char* name, int capacity, ComponentFlags flags) {
  return GuardedInto(list, [&] {
    const LockedStore store;
    auto created = std::make_unique<List>(Required(name), store->lists);
    created->SetAllFlags(flags);
    // The capacity reserves memory but creates no positions: the list still has no entries
    // afterwards. A negative capacity counts as 0, and one beyond the highest index is cut down.
    created->entries.reserve(std::clamp<int>(capacity, 0, kContentsIndex));
    return KeepUnregistered(*store, std::move(created));
  });
}

// The copy has no base, so later changes of the source do not reach it. Its methods and callbacks
// still go through the gate of the list of the root that they came from.
int qxPropCreateListCopy(HComponent* list, HComponent source, const char* name) {
  return CreateListLike(list, source, name, Copy);
}

int qxPropCreateDerivedList(HComponent* list, HComponent base, const char* name) {
  return CreateListLike(list, base, name, Derive);
}

int qxPropRegisterComponent(HComponent parent, HComponent list, EntryIndex index,
                            HComponent* entry) {
  return GuardedInto(entry, [&] {
    const LockedStore store;
    List& holder = store->GetList(parent);
    List& registered = store->GetList(list);
    const bool belowRoot = holder.id == ListTable::kRootId;
    const HComponent entry = [&] {
      // The lists that mirror the new entry in those derived from `holder` join its group.
      const NewListsInto join(store->lists, belowRoot ? 0 : store->lists.GroupOf(holder.id));
      return Register(*store, holder, registered, index);
    }();
    // Directly below the root a list keeps a group of its own. Deeper down it becomes part of the
    // holder's tree, so both must come under one lock. This follows Register, so that a
    // registration that throws merges no groups.
    if (!belowRoot) store->Join(holder, registered);
    return entry;
  });
}

int qxPropUnregisterComponent(HComponent entry) {
  return Guarded([&] {
    const LockedStore store;
    Destroy(*store, store->Get(entry));
  });
}

int qxPropDeleteList(HComponent list) {
  return Guarded([&] {
    const LockedStore store;
    Destroy(*store, store->GetList(list));
  });
}

int qxPropFindComponent(HComponent* found, HComponent list, const char* name, int depth) {
  return GuardedInto(found, [&] {
    const LockedStore store(list, Access::kShared);
    const Component* component = FindBelow(store->GetList(list), Required(name), depth);
    // A name that is not found is no failure: the call returns kNoError and stores kInvalidHandle,
    // which the caller has to check for.
    return component ? component->Handle() : kInvalidHandle;
  });
}

int qxPropCopyListContents(HComponent destination, HComponent source, std::uint32_t* copied) {
  return Guarded([&] {
    // No lock is taken here; CopyContents gets the bare handles. The count is optional, and stays
    // unwritten if the copying throws.
    const std::size_t matches = CopyContents(destination, source);
    if (copied) *copied = static_cast<std::uint32_t>(matches);
  });
}

int qxPropCreateProperty(HComponent parent, const char* name, ValueType type,
                         std::uint32_t valueCount, ComponentFlags flags, const char* format,
                         EntryIndex index, HComponent* property) {
  return GuardedInto(property, [&] {
    // The comparison takes the value types as one unbroken range from kInt to kInt64, so a type
    // added outside it would be refused here.
    if (type < ValueType::kInt || type > ValueType::kInt64) {
      throw Failure{kErrInvalidValueType, "Unknown value type"};
    }
    const LockedStore store(parent);
    auto created = std::make_unique<Property>(Required(name), type, format ? format : "");
    created->SetAllFlags(flags);
    // The property is completed before AddEntry puts it into the tree. If the count is refused,
    // the unique pointer frees it and the tree has not changed.
    created->StartWith(CheckedCount(valueCount));
    return AddEntry(store->GetList(parent), std::move(created), index);
  });
}

// A null function is not refused here; qxPropCallMethod checks for it and fails with
// kErrMethodPtrInvalid.
int qxPropCreateMethod(HComponent parent, const char* name, MethodFunction function, UParam context,
                       ComponentFlags flags, EntryIndex index, HComponent* method) {
  return GuardedInto(method, [&] {
    const LockedStore store(parent);
    auto created = std::make_unique<Method>(Required(name), function, context);
    created->SetAllFlags(flags);
    return AddEntry(store->GetList(parent), std::move(created), index);
  });
}

int qxPropGetComponentInfo(HComponent component, InfoItem item, const UParam* params,
                           std::size_t paramCount, UParam* result) {
  return GuardedInto(result, [&] { return GetInfo(component, item, Array(params, paramCount)); });
}

int qxPropSetComponentInfo(HComponent component, InfoItem item, const UParam* params,
                           std::size_t paramCount) {
  return Guarded([&] { SetInfo(component, item, Array(params, paramCount)); });
}

int qxPropReadValues(HComponent property, ValueBlock values, int index) {
  return Guarded([&] { ReadValues(property, Checked(values), index, Caller::kDriver); });
}

int qxPropWriteValues(HComponent property, ValueBlock values, int index, WriteMode mode,
                      std::size_t blockSize) {
  return WriteAs(Caller::kDriver, property, values, index, mode, blockSize);
}

int qxPropValidateValues(HComponent property, ValueBlock values) {
  return Guarded([&] { ValidateValues(property, Checked(values)); });
}

int qxPropReadBinary(HComponent property, void* destination, std::size_t size, int index) {
  return ReadBinaryAs(Caller::kDriver, property, destination, size, index);
}

int qxPropReadValueAsString(HComponent property, const char* format, char* buffer,
                            std::size_t* size, int index) {
  return Guarded([&] {
    const Text text = ReadAsText(property, index, format ? format : "");
    // CopyOut has stored the needed size by the time RequireRoom throws, so after
    // kErrInputBufferTooSmall the caller can retry with a buffer of that size.
    RequireRoom(CopyOut(*text, buffer, *Required(size)));
  });
}

int qxPropReadPointer(HComponent component, void** pointer) {
  return GuardedInto(pointer, [&]() -> void* {
    // For a method the answer is its context, and a context that is no pointer gives null without
    // a failure. The lock lasts as long as this if statement, so it has been released when
    // ReadValues is called with the handle of a property.
    if (const LockedStore store(component, Access::kShared);
        store->Get(component).type == ComponentType::kMethod) {
      const UParam& context = store->GetMethod(component).context;
      return context.tag == ParamTag::kPointer ? context.value.As<void*>() : nullptr;
    }
    UValue slot;
    ReadValues(component, {ValueType::kPointer, 1, &slot}, 0, Caller::kDriver);
    return slot.As<void*>();
  });
}

int qxPropRestoreDefault(HComponent component) {
  return Guarded([&] { RestoreDefault(component); });
}

int qxPropAddTranslationEntry(HComponent property, const char* text, UValue value) {
  return Guarded([&] { AddDictionaryEntry(property, Required(text), value); });
}

int qxPropClearTranslationTable(HComponent property) {
  return Guarded([&] { ClearDictionary(property); });
}

int qxPropGetTranslationTable(HComponent property, ValueBlock texts, ValueBlock values) {
  return Guarded([&] { ReadDictionary(property, Checked(texts), Checked(values)); });
}

int qxPropAttachChangedHandler(HComponent component, HComponent method) {
  return Guarded([&] {
    const LockedStore store;
    Component& holder = store->Get(component);
    auto& handlers = holder.handlers;
    const Method& handler = store->GetMethod(method);
    const ComponentId id = handler.Id();
    // The root is shared by all groups, so it is not joined with the handler's group; a flag in
    // the store notes that it has handlers. Any other component is joined with its handler, so
    // that one lock covers both.
    if (holder.Handle() == kRootHandle) {
      store->rootHasHandlers = true;
    } else {
      store->Join(holder, handler);
    }
    // Takes the chance to drop handlers whose method is gone. The ID includes the serial, so a
    // newer method under the same handle is not mistaken for the old one. Attaching a method twice
    // leaves one entry.
    std::erase_if(handlers, [&](ComponentId other) { return !store->Find(other); });
    if (std::ranges::find(handlers, id) == handlers.end()) handlers.push_back(id);
    // Derived nodes keep a pointer to the nearest holder of handlers. Without this, the first
    // handler attached here would stay unknown to them.
    holder.Renew();
  });
}

int qxPropCreateCallback(CallbackFunction function, UParam context, HCallback* callback) {
  return GuardedInto(callback, [&] {
    if (!function.beforeRead && !function.validate) {
      throw Failure{kErrMethodPtrInvalid, "A callback needs a function"};
    }
    const LockedStore store;
    // Each callback gets a higher number than the one before. NextCallback goes by these numbers,
    // so callbacks run in the order they were created, whatever the order in which they were
    // registered.
    store->callbacks.emplace(++store->lastCallback, Callback{function, context});
    return store->lastCallback;
  });
}

int qxPropRegisterCallback(HComponent property, HCallback callback) {
  return Guarded([&] {
    const LockedStore store(property);
    store->RequireCallback(callback);
    Property& holder = store->GetProperty(property);
    // Registering a callback twice stores its number twice, but it still runs once per pass, as
    // NextCallback looks for numbers above the last one.
    holder.callbacks.push_back(callback);
    holder.Renew();
  });
}

int qxPropDeleteCallback(HCallback callback) {
  return Guarded([&] {
    const LockedStore store;
    store->RequireCallback(callback);
    // Properties may still list the number. ForEachCallback skips a number that it cannot find in
    // the store, so no property has to be searched here.
    store->callbacks.erase(callback);
  });
}

int qxPropSaveListToFile(HComponent list, const char* name, StorageFlags flags,
                         StorageScope scope) {
  return Guarded([&] {
    // The temporary LockedStore lives to the end of this statement, so the lock covers the
    // snapshot and is free again before the XML is made and written.
    const Snapshot snapshot = TakeSnapshot(LockedStore(list)->GetList(list), Purpose::kSave);
    StorageFor(flags, scope)->Write(Required(name), ToXml(snapshot));
  });
}

int qxPropLoadListFromFile(HComponent list, const char* name, StorageFlags flags,
                           StorageScope scope) {
  return Guarded([&] {
    // Cleared before the file is read, so that omissions of an earlier load are not reported for
    // this one, even if reading fails. The list is not touched until the whole snapshot has been
    // read.
    LastLoadLeftOut().clear();
    Load(list, ReadSnapshot(name, flags, scope), flags);
  });
}

int qxPropCreateListFromFile(HComponent parent, EntryIndex index, const char* name,
                             StorageFlags flags, StorageScope scope, HComponent* list) {
  return GuardedInto(list, [&] {
    // Read before the locks are taken, so that other threads do not wait for the storage.
    const Snapshot snapshot = ReadSnapshot(name, flags, scope);
    const LockedStore store;
    List& holder = store->GetList(parent);
    // A list below the root is a group of its own.
    const NewListsInto join(store->lists, holder.id == ListTable::kRootId
                                              ? store->lists.NewGroup()
                                              : store->lists.GroupOf(holder.id));
    auto created = BuildFromSnapshot(snapshot, store->lists);
    // Tries numbers from 2 until the name is free in the holder: beside "Amp" and "Amp2" the new
    // list becomes "Amp3". Each try starts from the name in the snapshot, so the numbers do not
    // pile up.
    for (int number = 2; holder.Find(created->name); ++number) {
      created->name = snapshot.name + std::to_string(number);
    }
    return AddEntry(holder, std::move(created), index);
  });
}

int qxPropLoadSetting(const char* name, StorageFlags flags, StorageScope scope) {
  return Guarded([&] { StorageFor(flags, scope)->Read(Required(name)); });
}

int qxPropSaveSetting(const char* name, StorageFlags flags, StorageScope scope) {
  return Guarded([&] { StorageFor(flags, scope)->Remove(Required(name)); });
}

int qxPropQuerySettingData(const char* name, char* buffer, std::size_t* size) {
  return Guarded([&] {
    // Uses the same flags and default scope as qxPropStoreSettingData, so each finds what the
    // other works on.
    const std::string text = StorageFor(kStoreAsText, {})->Read(Required(name));
    RequireRoom(CopyOut(text, buffer, *Required(size)));
  });
}

int qxPropStoreSettingData(const char* name, const char* text, std::size_t length) {
  return Guarded([&] {
    // The length alone bounds the text, so it needs no terminating null and may be a null pointer
    // when the length is 0.
    const auto bytes = Array(text, length);
    StorageFor(kStoreAsText, {})->Write(Required(name), {bytes.data(), bytes.size()});
  });
}

int qxPropLockTree() {
  return Guarded([] { Enter(PublicLock::kTree); });
}

int qxPropUnlockTree() {
  return Guarded([] { Leave(PublicLock::kTree); });
}

int qxPropLockGlobal() {
  return Guarded([] { Enter(PublicLock::kGlobal); });
}

int qxPropUnlockGlobal() {
  return Guarded([] { Leave(PublicLock::kGlobal); });
}

// Not guarded: a failure here must not replace the error that is being asked for.
int qxPropGetLastError(int* code, char* buffer, std::size_t* size) {
  // Each pointer is optional, and the code is stored even if the text then does not fit.
  if (code) *code = LastError().code;
  // A buffer without a size cannot be filled safely within bounds, so it is refused; with neither,
  // the caller just wanted the code.
  if (!size) return buffer ? kErrInvalidInputParameter : kNoError;
  return CopyOut(LastError().text, buffer, *size) ? kNoError : kErrInputBufferTooSmall;
}

// Returns kNoError whenever the error could be stored, whatever `code` is. A validate callback can
// set its own text this way: if it then returns the same code, RunValidateCallbacks throws this
// error instead of one that just names the property.
int qxPropSetLastError(int code, const char* text) {
  return Guarded([&] { LastError() = {code, text ? text : ""}; });
}

// Not guarded either, so that none of these replaces the last error of the call that they follow.
template <typename Operation>
int KeepingTheLastError(const Operation& operation) {
  // A Failure also ends as kErrExceptionCaught here, since its own code and text have nowhere to
  // go without replacing the last error.
  try {
    return operation();
  } catch (...) {
    return kErrExceptionCaught;
  }
}

int qxPropGetLoadOmissions(char* buffer, std::size_t* size) {
  return KeepingTheLastError([&] {
    if (!size) return kErrInvalidInputParameter;
    std::string lines;
    // One line for each omission: path, tab, reason, newline. OneLine turns tabs and line breaks
    // inside the fields into spaces, so a reader can split the text at them.
    for (const auto& [path, reason] : LastLoadLeftOut()) {
      lines.append(OneLine(path)).append("\t").append(OneLine(reason)) += '\n';
    }
    return CopyOut(lines, buffer, *size) ? kNoError : kErrInputBufferTooSmall;
  });
}

int qxPropAddWarning(const char* text) {
  return KeepingTheLastError([&] {
    if (!text) return kErrInvalidInputParameter;
    NoteWarning(text);
    return kNoError;
  });
}

int qxPropTakeWarnings(char* buffer, std::size_t* size) {
  return KeepingTheLastError([&] {
    if (!size) return kErrInvalidInputParameter;
    std::string lines;
    for (const std::string& warning : Warnings()) lines.append(warning) += '\n';
    if (!CopyOut(lines, buffer, *size)) return kErrInputBufferTooSmall;
    // Forgotten only once they have been copied out. Asking for the size with a null buffer, or
    // passing one that is too small, keeps them for the next call.
    if (buffer) ForgetWarnings();
    return kNoError;
  });
}

// The same read as qxPropReadValues, except that ReadValues is told the host is calling and not
// the driver.
int qxPropHostReadValues(HComponent property, ValueBlock values, int index) {
  return Guarded([&] { ReadValues(property, Checked(values), index, Caller::kHost); });
}

int qxPropHostReadBinary(HComponent property, void* destination, std::size_t size, int index) {
  return ReadBinaryAs(Caller::kHost, property, destination, size, index);
}

int qxPropHostWriteValues(HComponent property, ValueBlock values, int index, WriteMode mode,
                          std::size_t blockSize) {
  return WriteAs(Caller::kHost, property, values, index, mode, blockSize);
}

int qxPropHostSetValueCount(HComponent property, std::uint32_t count) {
  return Guarded([&] { ResizeProperty(property, count, Caller::kHost); });
}

// Looks the method up under a shared lock but runs it without one. The result of the method goes
// to `result`, while the return value here tells whether the call took place without a failure.
int qxPropCallMethod(HComponent handle, UParam* params, std::size_t paramCount,
                     std::intptr_t* result) {
  return GuardedInto(result, [&] {
    MethodFunction function = nullptr;
    UParam context;
    std::optional<GatedCall> gated;  // Ends after the call, outside the lock.
    {
      LockedStore store(handle, Access::kShared);
      Method& method = store->GetMethod(handle);
      const auto refuse = [&](int code, const char* reason) {
        throw Failure{code, "Method '" + method.name + "' " + reason};
      };
      // Both checks come before the gate, so a call refused by them is not counted as one in
      // flight.
      if (!method.Has(kReadable)) refuse(kErrNoReadRights, "may not be called");
      if (!method.function) refuse(kErrMethodPtrInvalid, "has no function");
      gated.emplace(store, method, false);
      // Throws if the list is being closed to this thread. The gate must be entered before the
      // lock is left; otherwise a close could finish between the lookup and the call.
      gated->Require(method);
      // Copied under the lock, because the method may be removed from the tree once it is
      // released.
      function = method.function;
      context = method.context;
    }
    // The method gets the address of a local copy of its context, valid until it returns. If it
    // throws, unwinding destroys `gated`, so the call is no longer counted and a waiting close can
    // go on.
    return function(handle, paramCount, &context, 1, params);
  });
}

int qxPropCloseLists(const HComponent* lists, std::size_t count) {
  return Guarded([&] {
    LockedStore store;
    std::vector<List*> closing;
    // All handles are checked before a gate is closed, so one bad handle leaves every list open.
    for (const HComponent handle : Array(lists, count)) {
      List& list = store->GetList(handle);
      // RootLevelList gives the list itself if it stands directly below the root or has no parent;
      // for a list nested deeper it gives the one above that does. The root is ruled out by its
      // ID.
      if (RootLevelList(list) != &list || list.id == ListTable::kRootId) {
        throw Failure{kErrUnsupportedOperation, "List '" + list.name + "' is no list of the root"};
      }
      closing.push_back(&list);
    }
    // Returns when no other thread is inside a call below these lists. After that the owner can
    // take away the code behind them.
    CloseGates(store, closing);
  });
}

int qxPropDescribeComponent(HComponent component, ComponentDescription* description) {
  return GuardedInto(description, [&] { return Describe(component); });
}

}  // namespace qx
