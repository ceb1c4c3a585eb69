// The driver's way into the property tree: a copyable, non-owning handle whose operations raise
// the matching Eqx where the library returns a code. Any thread may use one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "qx/prop_handling.h"
#include "runtime/exceptions.h"

namespace qx {

class EntryRange;

class CComponentRef {
 public:
  // Setters change the component, not the reference: they are const, and they chain.
  using Self = const CComponentRef&;

  constexpr CComponentRef() = default;
  constexpr explicit CComponentRef(HComponent handle) : handle_(handle) {}

  constexpr HComponent Handle() const { return handle_; }
  constexpr EntryIndex Index() const { return IndexOf(handle_); }
  constexpr bool operator==(const CComponentRef&) const = default;

  // Whether the component exists. Never raises.
  bool IsValid() const noexcept;

  // ---- Finding the way. What does not exist comes back as an invalid reference. ----

  // An entry of the list that this component LIES IN: a sibling, or, on a contents handle, an entry
  // of that list. Where several entries are read, take Contents() once and then this.
  CComponentRef EntryAt(EntryIndex index) const;
  // The same for an entry that the list is known to hold, without asking the library: capture
  // reads its settings this way so that it takes the tree's lock once per value, not twice.
  constexpr CComponentRef KnownEntry(EntryIndex index) const {
    return CComponentRef{SiblingHandle(handle_, index)};
  }
  // This list's contents handle.
  CComponentRef Contents() const { return CComponentRef{ContentsHandle(handle_)}; }
  static HComponent ContentsHandle(HComponent list);
  // An entry of this list.
  CComponentRef Child(EntryIndex index) const { return Contents().EntryAt(index); }
  // The entries of this list, for a range-for. The one being visited may be deleted.
  EntryRange Entries() const;

  CComponentRef Parent() const;
  CComponentRef FirstEntry() const;
  CComponentRef NextSibling() const;
  // The first entry of the list that this component lies in.
  CComponentRef GetAttr14() const;
  // What this component is derived from.
  CComponentRef GetAttr4() const;
  // The nearest component up the derivation that has a value of its own, else this one.
  CComponentRef GetAttr23() const;

  bool HasChild(const std::string& name) const;
  // Raises when this list has no such entry.
  CComponentRef FindChild(const std::string& name) const;
  // Searches all levels below this list.
  CComponentRef FindComponent(const std::string& name) const;

  // ---- Information ----

  std::string Name() const { return GetInfoString(InfoItem::kName); }
  std::string GetInfoString(InfoItem item) const;
  ComponentType Type() const;
  bool IsList() const { return Type() == ComponentType::kList; }
  ComponentFlags Flags() const;
  bool IsHidden() const { return Flags() & kHidden; }
  int EntryCount() const;
  // The lowest position of this list that is not taken.
  EntryIndex FreeIndex() const;
  int ValueCount() const;
  // The value is the default, and was not written in a derived list.
  bool IsDefault() const;
  // A stamp that changes with every value write at or below this component.
  int GetAttr15() const;
  // Whether this list has entries.
  bool GetAttr44() const;

  Self SetFlags(bool set, ComponentFlags mask) const;
  Self SetHidden(bool hidden) const { return SetFlags(hidden, kHidden); }
  Self SetValueCount(std::size_t count) const;
  Self SetDocString(const std::string& text) const;
  Self SetAttr25(const std::string& contentText) const;
  Self SetAttr31(const std::string& classText) const;
  Self SetAttr48(const std::string& displayName) const;
  Self SetAttr26(bool handlersMuted) const;
  Self SetAttr40(int maxValueCount) const;
  Self SetAttr41(int minValueCount) const;
  Self SetAttr42(const void* userPointer) const;
  Self SetAttr45(FeatureLevel level) const;
  Self SetAttr52(Representation representation) const;

  // ---- Creating and deleting entries of this list; see also property_builder.h ----

  CComponentRef CreateList(const std::string& name, int capacity, ComponentFlags flags,
                           EntryIndex index) const;
  // With an empty name these two keep the name of their source.
  CComponentRef CreateDerivedList(CComponentRef base, const std::string& name,
                                  EntryIndex index = kAnyIndex) const;
  CComponentRef CreateListCopy(CComponentRef source, const std::string& name,
                               EntryIndex index = kAnyIndex) const;
  CComponentRef CreateProperty(const std::string& name, ValueType type, ComponentFlags flags,
                               int valueCount, const std::string& format, EntryIndex index) const;
  CComponentRef CreateMethod(const std::string& name, MethodFunction function, UParam context,
                             ComponentFlags flags, EntryIndex index) const;
  void RemoveEntry(EntryIndex index) const;
  void DeleteList() const;
  // False when there was nothing to delete. The root is never deleted.
  bool DeleteListIfValid() const;

  Self AttachHandler(CComponentRef method) const;

  // ---- Dictionary ----

  Self AddDictEntry(const std::string& text, int value) const {
    return AddDictEntry64(text, value);
  }
  Self AddDictEntry64(const std::string& text, std::int64_t value) const;
  Self ClearDictionary() const;
  int DictionarySize() const;
  std::vector<std::pair<std::string, int>> GetTranslationTable() const;

  // ---- Values. `index` is a value's number or a LimitIndex. One number allocates nothing. ----

  template <SlotValue T>
  T Read(int index) const {
    UValue slot;
    Check(qxPropReadValues(handle_, {kValueTypeOf<T>, 1, &slot}, index));
    return slot.As<T>();
  }
  template <SlotValue T>
  Self Write(T value, int index) const {
    UValue slot{value};
    return Check(qxPropWriteValues(handle_, {kValueTypeOf<T>, 1, &slot}, index));
  }

  int ReadInt(int index = 0) const { return Read<int>(index); }
  bool ReadBool(int index = 0) const { return ReadInt(index) != 0; }
  template <typename Enum>
  Enum ReadAs(int index = 0) const {
    return static_cast<Enum>(ReadInt(index));
  }
  std::int64_t ReadInt64(int index = 0) const { return Read<std::int64_t>(index); }
  double ReadDouble(int index = 0) const { return Read<double>(index); }
  void* ReadPointer(int index = 0) const { return Read<void*>(index); }
  std::string ReadString(int index = 0) const;
  // The dictionary text, else the value in `format`, else in the property's own format.
  std::string ReadStringFormatted(const std::string& format = {}, int index = 0) const;
  std::vector<int> ReadAllInts() const;
  std::vector<double> ReadAllDoubles() const;
  std::size_t BinaryDataSize() const;
  std::vector<std::uint8_t> ReadBinary() const;
  // The object that this method serves.
  void* MethodContext() const;

  Self WriteInt(int value, int index = 0) const { return Write(value, index); }
  Self WriteInt64(std::int64_t value, int index = 0) const { return Write(value, index); }
  Self WriteDouble(double value, int index = 0) const { return Write(value, index); }
  Self WritePointer(void* value, int index = 0) const { return Write(value, index); }
  Self WriteString(const char* value, int index = 0) const { return Write(value, index); }
  Self WriteString(const std::string& value, int index = 0) const {
    return Write(value.c_str(), index);
  }
  Self WriteAllInts(std::span<const int> values) const;
  Self WriteAllDoubles(std::span<const double> values) const;
  Self WriteAllStrings(std::span<const std::string> values) const;
  Self WriteBinary(const void* data, std::size_t size) const;
  Self RestoreDefault() const;

  // Whether limits and dictionary admit the value. Never raise.
  bool IsValidInt(int value) const noexcept { return Admits(ValueType::kInt, UValue{value}); }
  bool IsValidDouble(double value) const noexcept {
    return Admits(ValueType::kDouble, UValue{value});
  }

  // ---- Whole lists, each under the library's global lock ----

  void SaveToFile(const std::string& name, StorageFlags flags, StorageScope scope) const;
  void LoadFromFile(const std::string& name, StorageFlags flags, StorageScope scope) const;
  CComponentRef CreateListFromFile(const std::string& name, StorageFlags flags, StorageScope scope,
                                   EntryIndex index = kAnyIndex) const;
  void CopyContentsFrom(CComponentRef source) const;

  // ---- For direct calls of the library ----

  [[noreturn]] void RaiseException(int code) const;
  Self Check(int code) const {
    if (code != kNoError) [[unlikely]]
      RaiseException(code);
    return *this;
  }

 private:
  UValue GetInfo(InfoItem item, std::span<const UParam> params = {}) const;
  CComponentRef GetRelative(InfoItem item) const;
  Self SetInfo(InfoItem item, UParam value) const;
  bool Admits(ValueType type, UValue value) const noexcept;
  CComponentRef RegisterNewList(HComponent newList, EntryIndex index) const;

  HComponent handle_ = kInvalidHandle;
};

inline constexpr CComponentRef kRootList{kRootHandle};

// A component and the siblings after it.
class EntryRange {
 public:
  class Iterator {
   public:
    explicit Iterator(CComponentRef first) : next_(first) { ++*this; }

    CComponentRef operator*() const { return current_; }
    bool operator==(std::default_sentinel_t) const { return current_ == CComponentRef{}; }
    Iterator& operator++() {
      current_ = next_.IsValid() ? next_ : CComponentRef{};
      if (current_ != CComponentRef{}) next_ = current_.NextSibling();
      return *this;
    }

   private:
    CComponentRef current_;
    CComponentRef next_;  // fetched ahead, so that the current one may be deleted
  };

  explicit EntryRange(CComponentRef first) : first_(first) {}
  Iterator begin() const { return Iterator{first_}; }
  std::default_sentinel_t end() const { return {}; }

 private:
  CComponentRef first_;
};

inline EntryRange CComponentRef::Entries() const { return EntryRange{FirstEntry()}; }

// The text of the calling thread's last error in the library, and its code.
std::string GetLastPropHandlingError(int& code);
std::string LastPropHandlingErrorText();

// A stored value that the calling thread's last load of a list could not bring back.
struct LeftOutValue {
  std::string path;  // below the loaded list
  std::string reason;
};
std::vector<LeftOutValue> LastLoadOmissions();

}  // namespace qx
