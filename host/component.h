// A list, property or method of the tree, as a host may use it: bound by access rights. It is a
// handle, cheap to copy and good on any thread. Every failure is thrown as an Error.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "host/error.h"
#include "qx/handles.h"

namespace qx::host {

struct Choice {
  std::string text;
  std::int64_t value = 0;

  friend bool operator==(const Choice&, const Choice&) = default;
};

struct Description {
  bool Has(ComponentFlags flag) const { return (flags & flag) != 0; }

  std::string name;
  std::string displayName;
  std::string doc;
  ComponentType type = ComponentType::kList;
  ComponentFlags flags = kNoFlags;
  FeatureLevel level = FeatureLevel::kBeginner;
  int count = 0;  // The values of a property, or the entries of a list.
  // The limits as texts, each empty if it is not set. Get<T>(kMaxValue) gives the number.
  std::string min;
  std::string max;
  std::string step;
  std::vector<Choice> choices;
};

// A value with its tag. A text is not copied.
template <typename T>
UParam ToParam(const T& value) {
  if constexpr (std::same_as<T, std::string>) {
    return UParam::String(value.c_str());
  } else if constexpr (std::convertible_to<const T&, const char*>) {
    return UParam::String(value);
  } else if constexpr (std::is_pointer_v<T>) {
    return UParam::Pointer(value);
  } else if constexpr (std::floating_point<T>) {
    return UParam::Double(value);
  } else if constexpr (sizeof(T) > sizeof(int)) {
    return UParam::Int64(static_cast<std::int64_t>(value));
  } else {
    return UParam::Int(static_cast<int>(value));
  }
}

class Component {
 public:
  Component() = default;
  explicit Component(HComponent handle) : handle_(handle) {}

  friend bool operator==(Component, Component) = default;

  HComponent Handle() const { return handle_; }
  bool Exists() const;
  std::string Name() const;
  std::string Path() const;  // From the root.
  ComponentType Type() const;
  ComponentFlags Flags() const;
  bool IsHidden() const { return Flags() & kHidden; }
  bool IsWritable() const { return Flags() & kWritable; }
  int Count() const;  // The values of a property, or the entries of a list.
  Description Describe() const;
  // The texts of a property's dictionary.
  std::vector<std::string> ChoiceTexts() const;

  // ---- Lists ----

  // Names joined by '/'; a '/' inside parentheses belongs to the name. A method's "@..." may be
  // left out.
  Component operator[](std::string_view path) const;
  std::optional<Component> Find(std::string_view path) const;
  std::optional<Component> EntryAt(EntryIndex position) const;
  std::vector<Component> Entries() const;

  // ---- Properties ----
  // T is int, std::int64_t, double, void* or std::string. As a string, a number is its dictionary
  // text if it has one, both ways. `index` may be a LimitIndex when reading.

  template <typename T = int>
  T Get(int index = 0) const {
    UValue slot;
    Read({kTypeOf<T>, 1, &slot}, index);
    return T(slot.As<SlotOf<T>>());
  }

  template <typename T = int>
  std::vector<T> GetAll() const {
    std::vector<UValue> slots(Count());
    Read({kTypeOf<T>, static_cast<std::uint32_t>(slots.size()), slots.data()}, 0);
    std::vector<T> values;
    for (const UValue slot : slots) values.emplace_back(slot.As<SlotOf<T>>());
    return values;
  }

  // Also takes enumerations and string literals.
  template <typename T>
  void Set(const T& value, int index = 0) const {
    UParam param = ToParam(value);
    Write({static_cast<ValueType>(param.tag), 1, &param.value}, index);
  }

  template <typename T = int>
  void SetAll(const std::vector<T>& values) const {
    std::vector<UValue> slots;
    for (const T& value : values) slots.push_back(ToParam(value).value);
    Write({kTypeOf<T>, static_cast<std::uint32_t>(slots.size()), slots.data()}, 0);
  }

  // All values as one text, separated by ';'. A string property takes the text whole.
  std::string GetText() const;
  void SetText(const std::string& text) const;
  // A value as its display format shows it, such as "2000 ms".
  std::string GetFormatted(int index = 0) const;

  std::vector<std::uint8_t> GetBytes() const;
  void SetBytes(std::span<const std::uint8_t> bytes) const;

  void Resize(int count) const;

  // ---- Methods ----

  // These return what the method returns, a negative code too.
  template <typename... Arguments>
  std::intptr_t Call(const Arguments&... arguments) const {
    std::array<UParam, sizeof...(Arguments)> params{ToParam(arguments)...};
    return CallWith(params);
  }
  std::intptr_t CallWith(std::span<UParam> params) const;
  // Takes the arguments as MethodArguments does.
  std::intptr_t CallWithText(const std::optional<std::string>& arguments) const;

  // Like Call, but a negative code is thrown.
  template <typename... Arguments>
  int Run(const Arguments&... arguments) const {
    return Check(static_cast<int>(Call(arguments...)));
  }

  // Throws a negative code as an error of this component, and passes any other on.
  int Check(int code) const;

 private:
  template <typename T>
  using SlotOf = std::conditional_t<std::same_as<T, std::string>, const char*, T>;
  template <typename T>
  static constexpr ValueType kTypeOf = kValueTypeOf<SlotOf<T>>;

  UValue Info(InfoItem item) const;
  std::optional<Component> FindEntry(const std::string& name) const;
  void Read(ValueBlock block, int index) const;
  void Write(ValueBlock block, int index) const;

  HComponent handle_ = kInvalidHandle;
};

// A method's arguments, taken from a text as the method's signature asks for them: separated by
// ';', where only a last text may hold a ';' of its own. It keeps the texts that the parameters
// point to, and so cannot be copied.
class MethodArguments {
 public:
  // Throws an Error that names the method if the text does not suit it.
  MethodArguments(Component method, const std::optional<std::string>& text);
  MethodArguments(const MethodArguments&) = delete;
  MethodArguments& operator=(const MethodArguments&) = delete;

  std::span<UParam> Params() { return params_; }

 private:
  std::vector<std::string> texts_;
  std::vector<UParam> params_;
};

// What a property takes, in words: its choices, else its limits. Empty if it has neither.
std::string AcceptedValues(const Description& description);

}  // namespace qx::host
