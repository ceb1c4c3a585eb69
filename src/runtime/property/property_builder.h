// Properties and lists are declared, not assembled: these functions turn a description into the
// library calls. A description names only the fields it needs, in the order of its struct.
//
//   AddProperty(list, IntProperty{.index = kAngle, .name = "Angle", .max = 360, .doc = "..."});
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "runtime/property/component_ref.h"

namespace qx {

struct DictEntry {
  template <typename Value>  // an integer or any enumeration
  constexpr DictEntry(const char* text, Value value)
      : text(text), value(static_cast<std::int64_t>(value)) {}

  const char* text;
  std::int64_t value;
};
using Dictionary = std::span<const DictEntry>;

inline constexpr DictEntry kOffOn[] = {{"Off", 0}, {"On", 1}};
inline constexpr DictEntry kOnOff[] = {{"On", 1}, {"Off", 0}};

// A number that a description may leave out. Takes scoped enumerations too.
template <typename T>
struct OptionalNumber : std::optional<T> {
  constexpr OptionalNumber() = default;
  template <typename Value>
  constexpr OptionalNumber(Value value) : std::optional<T>(static_cast<T>(value)) {}
};

template <typename T>
struct NumberProperty {
  EntryIndex index = kAnyIndex;
  std::string_view name;
  ComponentFlags flags = kSetting;
  int count = 1;
  std::string_view format;  // in printf's manner
  Dictionary dictionary;
  OptionalNumber<T> min;
  OptionalNumber<T> max;
  OptionalNumber<T> step;
  OptionalNumber<T> defaultValue;  // left out: `value`
  OptionalNumber<T> value;         // for all `count` values
  FeatureLevel level = FeatureLevel::kBeginner;
  Representation representation = Representation::kUndefined;
  std::string_view displayName;
  std::string_view doc;
  CComponentRef onChange;  // attached last: creating the property does not run it
};

using IntProperty = NumberProperty<int>;
using Int64Property = NumberProperty<std::int64_t>;
using DoubleProperty = NumberProperty<double>;

// An integer with the texts "Off" and "On", shown as a check box.
struct SwitchProperty {
  EntryIndex index = kAnyIndex;
  std::string_view name;
  ComponentFlags flags = kSetting;
  Dictionary dictionary = kOffOn;  // or kOnOff
  bool value = false;
  FeatureLevel level = FeatureLevel::kBeginner;
  std::string_view doc;
  CComponentRef onChange;
};

// A text, or with kBinary a block of bytes.
struct StringProperty {
  EntryIndex index = kAnyIndex;
  std::string_view name;
  ComponentFlags flags = kSetting;
  int count = 1;
  std::optional<std::string_view> value;
  FeatureLevel level = FeatureLevel::kBeginner;
  Representation representation = Representation::kUndefined;
  std::string_view displayName;
  std::string_view doc;
  CComponentRef onChange;
};

struct PointerProperty {
  EntryIndex index = kAnyIndex;
  std::string_view name;
  ComponentFlags flags = kSetting;
  std::string_view format;
  FeatureLevel level = FeatureLevel::kBeginner;
  std::string_view doc;
};

struct List {
  EntryIndex index = kAnyIndex;
  std::string_view name;
  ComponentFlags flags = kReadWrite;
  int capacity = 0;
  FeatureLevel level = FeatureLevel::kBeginner;
  std::string_view displayName;
  std::string_view contentText;
  std::string_view doc;
};

// Each creates an entry of `list` and returns it.
template <typename T>
CComponentRef AddProperty(CComponentRef list, const NumberProperty<T>& description);
CComponentRef AddProperty(CComponentRef list, const SwitchProperty& description);
CComponentRef AddProperty(CComponentRef list, const StringProperty& description);
CComponentRef AddProperty(CComponentRef list, const PointerProperty& description);
CComponentRef AddList(CComponentRef list, const List& description);

void AddDictionary(CComponentRef property, Dictionary dictionary);
// Replaces the dictionary. The stored value stays.
void SetDictionary(CComponentRef property, Dictionary dictionary);

}  // namespace qx
