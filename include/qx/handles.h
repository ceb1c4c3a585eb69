// The vocabulary of the property tree: handles, values, flags and the functions it calls back.
// docs/property-tree.md describes the rules; qx/prop_handling.h has the operations.
#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace qx {

// ---- Handles ----

// Names a component: the ID of the list that holds it in the high half, its position in the low.
using HComponent = std::uint32_t;
using HCallback = std::uint32_t;
using ListId = std::uint16_t;
using EntryIndex = std::uint16_t;

inline constexpr HComponent kInvalidHandle = 0xFFFFFFFF;
// The root list. It is no entry of any list.
inline constexpr HComponent kRootHandle = 0;

// Given as the position of a new entry, either of these takes the lowest free one.
inline constexpr EntryIndex kAnyIndex = 0xFFFF;
inline constexpr EntryIndex kLowestFreeIndex = 0xFFFE;

constexpr HComponent MakeHandle(ListId list, EntryIndex index) {
  return HComponent{list} << 16 | index;
}
constexpr ListId ListIdOf(HComponent handle) { return static_cast<ListId>(handle >> 16); }
constexpr EntryIndex IndexOf(HComponent handle) { return static_cast<EntryIndex>(handle); }

// Entry `index` of the list that `handle` lies in. A list's contents handle lies in that list.
constexpr HComponent SiblingHandle(HComponent handle, EntryIndex index) {
  return MakeHandle(ListIdOf(handle), index);
}

// ---- Values ----

enum class ValueType : std::uint32_t {
  kInt = 1,
  kDouble = 2,
  kPointer = 3,
  kString = 4,
  kInt64 = 5,
};

template <typename T>
concept SlotValue = std::same_as<T, int> || std::same_as<T, double> || std::same_as<T, void*> ||
    std::same_as<T, const char*> || std::same_as<T, std::int64_t>;

template <SlotValue T>
inline constexpr ValueType kValueTypeOf = std::same_as<T, int>           ? ValueType::kInt
                                          : std::same_as<T, double>      ? ValueType::kDouble
                                          : std::same_as<T, void*>       ? ValueType::kPointer
                                          : std::same_as<T, const char*> ? ValueType::kString
                                                                         : ValueType::kInt64;

// The 8-byte slot in which every value travels; the type or tag beside it says how to read it.
// Integers are widened to the whole slot: UValue{-1}.As<std::int64_t>() is -1.
class UValue {
 public:
  constexpr UValue() = default;
  template <typename T>
  requires std::is_integral_v<T> || std::is_enum_v<T>
  constexpr explicit UValue(T value) : bits_(static_cast<std::int64_t>(value)) {}
  constexpr explicit UValue(double value) : bits_(std::bit_cast<std::int64_t>(value)) {}
  explicit UValue(const void* pointer) : bits_(reinterpret_cast<std::intptr_t>(pointer)) {}

  // T is an integer, an enumeration, double or a pointer.
  template <typename T>
  constexpr T As() const {
    if constexpr (std::is_pointer_v<T>) {
      return reinterpret_cast<T>(bits_);
    } else if constexpr (std::is_floating_point_v<T>) {
      return std::bit_cast<double>(bits_);
    } else {
      return static_cast<T>(bits_);
    }
  }

  friend constexpr bool operator==(UValue, UValue) = default;

 private:
  std::int64_t bits_ = 0;
};

// A run of values of one type, in slots that the caller owns.
struct ValueBlock {
  ValueType type = ValueType::kInt;
  std::uint32_t count = 0;
  UValue* values = nullptr;
};

// The first five tags equal the value types.
enum class ParamTag : std::uint32_t {
  kNone = 0,
  kInt = 1,
  kDouble = 2,
  kPointer = 3,
  kString = 4,
  kInt64 = 5,
  kHandle = 6,
};

// A value that says what it is: parameters of methods, contexts, and component information.
struct UParam {
  ParamTag tag = ParamTag::kNone;
  UValue value;

  static constexpr UParam Int(int value) { return {ParamTag::kInt, UValue{value}}; }
  static constexpr UParam Double(double value) { return {ParamTag::kDouble, UValue{value}}; }
  static UParam Pointer(const void* value) { return {ParamTag::kPointer, UValue{value}}; }
  static UParam String(const char* value) { return {ParamTag::kString, UValue{value}}; }
  static constexpr UParam Int64(std::int64_t value) { return {ParamTag::kInt64, UValue{value}}; }
  static constexpr UParam Handle(HComponent value) { return {ParamTag::kHandle, UValue{value}}; }
};

// Negative value indices address a property's limits and its default.
enum LimitIndex : int {
  kMaxValue = -1,
  kMinValue = -2,
  kStepWidth = -3,
  kDefaultValue = -4,
};

enum class WriteMode : std::uint32_t {
  kValues = 1,
  kBlock = 2,  // One kString slot points to bytes of any kind; their number is given beside it.
};

// ---- Components ----

enum class ComponentType : std::uint32_t {
  kIntProperty = 0x10001,
  kDoubleProperty = 0x10002,
  kPointerProperty = 0x10003,
  kStringProperty = 0x10004,
  kInt64Property = 0x10005,
  kList = 0x20000,
  kMethod = 0x40000,
};

inline constexpr std::uint32_t kPropertyTypeBit = 0x10000;

constexpr ComponentType PropertyTypeOf(ValueType type) {
  return ComponentType{kPropertyTypeBit | static_cast<std::uint32_t>(type)};
}
constexpr bool IsProperty(ComponentType type) {
  return (static_cast<std::uint32_t>(type) & kPropertyTypeBit) != 0;
}
constexpr ValueType ValueTypeOf(ComponentType property) {
  return ValueType{static_cast<std::uint32_t>(property) & ~kPropertyTypeBit};
}

// The flags of properties, lists and methods.
enum ComponentFlags : std::uint32_t {
  kNoFlags = 0,
  kReadable = 0x1,         // The host may read it, or call it.
  kWritable = 0x2,         // The host may write it; such values are the ones that get stored.
  kFixedSize = 0x4,        // The host may not change the number of values.
  kHidden = 0x10,          // Not shown to users, but as readable and writable as before.
  kCombinesAsBits = 0x20,  // The dictionary's values may be ORed together.
  kGrowable = 0x40,        // A write beyond the last value adds values.
  kNotStored = 0x80,       // A list that is left out when a list above it is saved.
  kHostHint = 0x100,       // Kept for the host; the library gives it no meaning.
  kBinary = 0x800,         // A string property whose values are blocks of any bytes.

  kReadWrite = kReadable | kWritable,  // Most lists, and settings that the host may resize.
  kSetting = kReadWrite | kFixedSize,
  kInfo = kReadable | kFixedSize,
};

// What can be asked about a component (get) or changed (set, with one parameter unless stated).
enum class InfoItem : std::uint32_t {
  kContents = 1,         // get: the handle that stands for a list itself, with the list's own ID
  kParent = 3,           // get: the list that holds it, as an entry of its own parent
  kBase = 4,             // get: what it is derived from, or kInvalidHandle
  kValueCount = 6,       // get, set
  kDictionarySize = 7,   // get
  kChild = 8,            // get (name): that entry of a list, else kErrComponentNotFound
  kExists = 9,           // get: 0 or 1; succeeds for any handle
  kName = 11,            // get
  kEntryCount = 12,      // get
  kNextSibling = 13,     // get: kInvalidHandle after the last
  kFirstSibling = 14,    // get: the first entry of the list that holds it
  kChangeStamp = 15,     // get: an int that changes with every value write at or below it
  kIsDefault = 18,       // get: the value is the default and was not written in a derived list
  kFlags = 20,           // get; set (0 to clear or 1 to set, the mask)
  kType = 21,            // get: a ComponentType
  kHasChild = 22,        // get (name): 0 or 1
  kValueOwner = 23,      // get: the nearest one up the derivation with its own value, else itself
  kDocString = 24,       // get, set
  kContentText = 25,     // get, set: a short text on what a list holds
  kHandlersMuted = 26,   // get, set: no handler runs at or below it; switching off runs them all
  kClassText = 31,       // get, set
  kFirstEntry = 34,      // get: kInvalidHandle for an empty list
  kBlockSize = 36,       // get (value index, 0 if left out): the bytes in a block or text
  kFreeIndex = 37,       // get: the lowest free position of a list
  kMaxValueCount = 40,   // get, set: only kept
  kMinValueCount = 41,   // get, set: only kept
  kUserPointer = 42,     // get, set: only kept
  kHasEntries = 44,      // get: 0 for an empty list
  kLevel = 45,           // get, set: a FeatureLevel
  kDisplayName = 48,     // get, set
  kRepresentation = 52,  // get, set: a Representation; only kept
};

// To whom a user interface should show a feature.
enum class FeatureLevel : int { kBeginner = 0, kExpert = 1, kGuru = 2, kInvisible = 3 };

// Which control suits a feature.
enum class Representation : int { kUndefined = 0, kPlainNumber = 2, kBoolean = 3, kFileName = 8 };

// ---- Stored lists ----

// Where a list is stored: in the registry, else as kept text, else in a file.
enum StorageFlags : std::uint32_t {
  kStoreDefault = 0,  // A file.
  kStoreInRegistry = 0x1,
  kStoreRaw = 0x2,       // Accepted and ignored.
  kStoreVolatile = 0x4,  // The registry keys of a setting hierarchy end with the system's uptime.
  kStoreInFile = 0x1000,
  kStoreAsText = 0x4000,        // Kept by the library, for the life of the process.
  kIgnoreLimitErrors = 0x8000,  // A load skips values that break a limit without failing.

  // These say what a file is for; all of them are the same format.
  kDocumentFile = 0xC0,
  kReadDescriptionFile = 0x480,
  kWriteDescriptionFile = 0xCA0,
};

// The registry root. Any value but 0 means the user's.
enum class StorageScope : int { kSystem = 0, kUser = 1 };

template <typename T>
concept FlagSet = std::same_as<T, ComponentFlags> || std::same_as<T, StorageFlags>;

template <FlagSet T>
constexpr T operator|(T a, T b) {
  return static_cast<T>(std::uint32_t{a} | std::uint32_t{b});
}
template <FlagSet T>
constexpr T operator&(T a, T b) {
  return static_cast<T>(std::uint32_t{a} & std::uint32_t{b});
}
template <FlagSet T>
constexpr T operator~(T a) {
  return static_cast<T>(~std::uint32_t{a});
}
template <FlagSet T>
constexpr T& operator|=(T& a, T b) {
  return a = a | b;
}

// ---- What the library calls. None of these may throw. ----

// A method. `self` is its handle in the list through which it was called, and `params` are in/out.
// As a change handler it gets one kHandle parameter: the component it is attached to.
using MethodFunction = std::intptr_t (*)(HComponent self, std::size_t paramCount,
                                         const UParam* context, std::size_t contextCount,
                                         UParam* params);

// Runs before `component` is read, so that it can bring the value up to date. `paramCount` is 0.
using ReadCallback = int (*)(HComponent component, std::size_t paramCount, const UParam* context,
                             std::size_t contextCount);

// Runs before `values` are stored in `component`. A result other than 0 refuses them.
using ValidateCallback = int (*)(HComponent component, const UParam* values, std::size_t count,
                                 const UParam* context);

enum class CallbackKind : std::uint32_t { kBeforeRead = 1, kValidate = 2 };

// Either kind of callback; the function's type tells which.
struct CallbackFunction {
  constexpr CallbackFunction(ReadCallback function)
      : kind(CallbackKind::kBeforeRead), beforeRead(function) {}
  constexpr CallbackFunction(ValidateCallback function)
      : kind(CallbackKind::kValidate), validate(function) {}

  CallbackKind kind;
  ReadCallback beforeRead = nullptr;
  ValidateCallback validate = nullptr;
};

}  // namespace qx
