// The operations of the property-tree library, qxPropHandling.so, which host and driver share.
// docs/property-tree.md describes the rules.
//
// Every operation may be called from any thread, also from inside a method, handler or callback.
// Each returns 0 or a code from qx/error_codes.h, and a failure is recorded as the calling thread's
// last error. A dead handle gives kErrInvalidListID or kErrComponentIDInvalid. Wherever a list is
// expected, its handle as an entry and its contents handle are equally good.
//
// Texts handed out as pointers stay valid until the calling thread leaves the tree lock; outside
// that lock, until its next call that hands out a text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qx/error_codes.h"
#include "qx/export.h"
#include "qx/handles.h"

namespace qx {

// The registry key below which settings are stored, in either scope.
inline constexpr char kSettingsRootKey[] = "SOFTWARE\\Dorskel\\Settings\\";

// What a host needs to present a component. The texts are never null.
struct ComponentDescription {
  const char* name = "";
  const char* displayName = "";
  const char* docString = "";
  const char* format = "";
  ComponentType type = ComponentType::kList;
  ComponentFlags flags = kNoFlags;
  FeatureLevel level = FeatureLevel::kBeginner;
  std::uint32_t count = 0;  // The values of a property, or the entries of a list.
  std::uint32_t dictionarySize = 0;
  bool hasMin = false;
  bool hasMax = false;
  bool hasStep = false;
};

// The reason that the last error of a load gives for a setting that is not stored at all.
inline constexpr char kNotStoredReason[] = "not stored";

extern "C" {

// ---- Lists ----
// A new list belongs to no parent until it is registered; `*list` receives its contents handle.

// An empty list. `capacity` is the number of entries expected, and no limit.
QX_EXPORT int qxPropCreateList(HComponent* list, const char* name, int capacity,
                               ComponentFlags flags);

// A deep copy of what `source` shows, with its methods, handlers and callbacks but no tie to it,
// except that its methods and callbacks close with the list of the root that they came from (see
// qxPropCloseLists). A null `name` keeps the source's.
QX_EXPORT int qxPropCreateListCopy(HComponent* list, HComponent source, const char* name);

// A list that follows `base` in everything that is not set in the list itself, entries added later
// included. A null `name` keeps the base's.
QX_EXPORT int qxPropCreateDerivedList(HComponent* list, HComponent base, const char* name);

// Makes a new list an entry of `parent`; `*entry` receives its handle there. Like the creation of a
// property or method it fails with kErrListEntryOccupied if the position is taken, and with
// kErrComponentAlreadyRegistered if the name is.
QX_EXPORT int qxPropRegisterComponent(HComponent parent, HComponent list, EntryIndex index,
                                      HComponent* entry);

// Removes an entry of any kind from its list and destroys it. Other entries keep their positions.
QX_EXPORT int qxPropUnregisterComponent(HComponent entry);

// Destroys a list, registered or not, and all below it. Lists derived from it keep what they show.
QX_EXPORT int qxPropDeleteList(HComponent list);

// Closes lists of the root, or lists without a parent, ahead of their deletion, so that their owner
// may take away what their methods, handlers and callbacks use. From now on these run on the
// calling thread; elsewhere only within a call that is already in flight, and not at all once this
// has returned. A method that does not run answers kErrComponentIDInvalid, and a handler or
// callback that does not run is left out as a deleted one is. Returns once no other thread is
// inside one of them. Values can still be read and written until the lists are deleted.
QX_EXPORT int qxPropCloseLists(const HComponent* lists, std::size_t count);

// Looks for a name below `list`, nearer levels first. `depth` is the number of further levels to
// search, or -1 for all. An absent name succeeds and gives kInvalidHandle.
QX_EXPORT int qxPropFindComponent(HComponent* found, HComponent list, const char* name,
                                  int depth = -1);

// Loads the values that `source` shows into `destination`, all as its own.
// `*copied`, if given, receives the number of properties matched.
QX_EXPORT int qxPropCopyListContents(HComponent destination, HComponent source,
                                     std::uint32_t* copied = nullptr);

// ---- Properties and methods ----

// A property with `valueCount` values, all 0 or empty. `format` shows a number in printf's manner;
// it may be null or empty.
QX_EXPORT int qxPropCreateProperty(HComponent parent, const char* name, ValueType type,
                                   std::uint32_t valueCount, ComponentFlags flags,
                                   const char* format, EntryIndex index, HComponent* property);

// A method. Its name carries its signature, result first: "Copy@is" takes a text and gives an int.
QX_EXPORT int qxPropCreateMethod(HComponent parent, const char* name, MethodFunction function,
                                 UParam context, ComponentFlags flags, EntryIndex index,
                                 HComponent* method);

// ---- Information: see InfoItem for the parameters and results ----

QX_EXPORT int qxPropGetComponentInfo(HComponent component, InfoItem item, const UParam* params,
                                     std::size_t paramCount, UParam* result);

QX_EXPORT int qxPropSetComponentInfo(HComponent component, InfoItem item, const UParam* params,
                                     std::size_t paramCount);

// ---- Values ----
// `index` is that of the first value, or a LimitIndex. Numbers convert between the numeric types,
// and to and from text. Reading or writing a number allocates nothing.

// Fills the block's slots. A limit that was never set reads as the end of the type's range.
QX_EXPORT int qxPropReadValues(HComponent property, ValueBlock values, int index);

// Stores all the values or none, then runs the handlers. Minimum and maximum bind; the access flags
// and the dictionary do not. In WriteMode::kBlock the one slot points to `blockSize` bytes.
QX_EXPORT int qxPropWriteValues(HComponent property, ValueBlock values, int index,
                                WriteMode mode = WriteMode::kValues, std::size_t blockSize = 0);

// Succeeds if the values lie within the limits and the dictionary. Writes nothing.
QX_EXPORT int qxPropValidateValues(HComponent property, ValueBlock values);

// Copies a block, whose size is InfoItem::kBlockSize; kErrInputBufferTooSmall if it does not fit.
QX_EXPORT int qxPropReadBinary(HComponent property, void* destination, std::size_t size, int index);

// A value as its dictionary text, else by `format`, else (null or empty) by the property's format.
// `*size` goes from the buffer's size to the size needed, terminator included;
// kErrInputBufferTooSmall if that is more.
QX_EXPORT int qxPropReadValueAsString(HComponent property, const char* format, char* buffer,
                                      std::size_t* size, int index);

// The first value of a pointer property, or the pointer in a method's context.
QX_EXPORT int qxPropReadPointer(HComponent component, void** pointer);

// Drops a property's own values, so that it shows its base's or, without a base, its default.
// For a list, does so for all below it.
QX_EXPORT int qxPropRestoreDefault(HComponent component);

// ---- Dictionaries ----

// Adds a text for a value of the property's type; a text that exists gets the new value.
QX_EXPORT int qxPropAddTranslationEntry(HComponent property, const char* text, UValue value);

// Empties the dictionary. The stored value stays.
QX_EXPORT int qxPropClearTranslationTable(HComponent property);

// Fills both blocks with the first entries, in the order they were added; kErrSizeMismatch if the
// dictionary has fewer than they hold.
QX_EXPORT int qxPropGetTranslationTable(HComponent property, ValueBlock texts, ValueBlock values);

// ---- Handlers and callbacks ----

// From now on `method` runs after every write, resize, load or restore at or below `component`.
QX_EXPORT int qxPropAttachChangedHandler(HComponent component, HComponent method);

QX_EXPORT int qxPropCreateCallback(CallbackFunction function, UParam context, HCallback* callback);
QX_EXPORT int qxPropRegisterCallback(HComponent property, HCallback callback);
QX_EXPORT int qxPropDeleteCallback(HCallback callback);

// ---- Stored lists ----
// `name` is a setting's name or, for a file, its path; ".xml" is added to a file name without a
// dot. What is not stored gives kErrCantAccessData, and what is damaged kErrInvalidFileContent.

// Stores the host-writable values at and below `list`.
QX_EXPORT int qxPropSaveListToFile(HComponent list, const char* name, StorageFlags flags,
                                   StorageScope scope);

// Loads stored values into the components of the same names.
QX_EXPORT int qxPropLoadListFromFile(HComponent list, const char* name, StorageFlags flags,
                                     StorageScope scope);

// Builds a new entry of `parent`, with read-only properties, from what is stored. If the stored
// name is taken, a number is appended to it.
QX_EXPORT int qxPropCreateListFromFile(HComponent parent, EntryIndex index, const char* name,
                                       StorageFlags flags, StorageScope scope, HComponent* list);

// Only tests that the setting exists.
QX_EXPORT int qxPropLoadSetting(const char* name, StorageFlags flags, StorageScope scope);

// Removes the setting, so that it cannot shadow a default that is saved next.
QX_EXPORT int qxPropSaveSetting(const char* name, StorageFlags flags, StorageScope scope);

// The text of a setting saved with kStoreAsText. `*size` goes from the buffer's size to the size
// needed, terminator included; a null buffer only asks for the size.
QX_EXPORT int qxPropQuerySettingData(const char* name, char* buffer, std::size_t* size);

QX_EXPORT int qxPropStoreSettingData(const char* name, const char* text, std::size_t length);

// ---- Locks and errors ----
// Two separate, recursive locks, with which callers group their calls. No operation takes either.

QX_EXPORT int qxPropLockTree();
QX_EXPORT int qxPropUnlockTree();
QX_EXPORT int qxPropLockGlobal();
QX_EXPORT int qxPropUnlockGlobal();

// The calling thread's last error. `buffer` and `size` work as in qxPropQuerySettingData.
QX_EXPORT int qxPropGetLastError(int* code, char* buffer, std::size_t* size);

QX_EXPORT int qxPropSetLastError(int code, const char* text);

// What the calling thread's last qxPropLoadListFromFile left out: a line for each stored value
// that it could not bring back, which holds the value's path below the loaded list, a tab and why.
// `buffer` and `size` work as in qxPropQuerySettingData.
QX_EXPORT int qxPropGetLoadOmissions(char* buffer, std::size_t* size);

// Warnings for a host about a call that did its job all the same, such as a load that fell back
// from a stored value. They are kept for the calling thread, each text once, until the host takes
// them: a line each, with `buffer` and `size` as in qxPropQuerySettingData, and forgotten once a
// buffer has held them. Beyond a hundred, a last line counts the rest.
QX_EXPORT int qxPropAddWarning(const char* text);
QX_EXPORT int qxPropTakeWarnings(char* buffer, std::size_t* size);

// ---- The host's entry points ----
// Like the operations above, but bound by kReadable, kWritable, kFixedSize and the dictionary.
// The host cannot write limits or the default.

QX_EXPORT int qxPropHostReadValues(HComponent property, ValueBlock values, int index);
QX_EXPORT int qxPropHostReadBinary(HComponent property, void* destination, std::size_t size,
                                   int index);
QX_EXPORT int qxPropHostWriteValues(HComponent property, ValueBlock values, int index,
                                    WriteMode mode = WriteMode::kValues, std::size_t blockSize = 0);
QX_EXPORT int qxPropHostSetValueCount(HComponent property, std::uint32_t count);

// Calls a method on this thread; `*result` receives what it returns. The parameters are passed on
// unchecked, and the method may change them.
QX_EXPORT int qxPropCallMethod(HComponent method, UParam* params, std::size_t paramCount,
                               std::intptr_t* result);

QX_EXPORT int qxPropDescribeComponent(HComponent component, ComponentDescription* description);

}  // extern "C"

}  // namespace qx
