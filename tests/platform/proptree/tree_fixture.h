// Short forms of the library's operations, and a list below the root for each test to work in.
#pragma once

#include <gmock/gmock.h>

#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "qx/prop_handling.h"

namespace qx::test {

using Texts = std::vector<std::string>;
using Ints = std::vector<int>;

// Notes a failure without ending the test, so the helpers built on it still return and later lines
// still run.
inline void Ok(int code) { EXPECT_EQ(code, kNoError); }

// T has to suit what the item holds, since the result is read as that type without conversion
// here. It is a handle unless stated, as for kParent or kValueOwner.
template <typename T = HComponent>
T Info(HComponent component, InfoItem item, std::vector<UParam> params = {}) {
  UParam result;
  Ok(qxPropGetComponentInfo(component, item, params.data(), params.size(), &result));
  return result.value.As<T>();
}

inline void SetInfo(HComponent component, InfoItem item, std::vector<UParam> params) {
  Ok(qxPropSetComponentInfo(component, item, params.data(), params.size()));
}

inline bool Exists(HComponent component) { return Info<bool>(component, InfoItem::kExists); }
inline bool IsDefault(HComponent component) { return Info<bool>(component, InfoItem::kIsDefault); }
inline std::string NameOf(HComponent h) { return Info<const char*>(h, InfoItem::kName); }
inline void Mute(HComponent h, bool on) { SetInfo(h, InfoItem::kHandlersMuted, {UParam::Int(on)}); }
inline void Resize(HComponent h, int n) { SetInfo(h, InfoItem::kValueCount, {UParam::Int(n)}); }
// The order counts: first whether to set or clear, then the mask as a 64-bit number.
inline void SetFlags(HComponent component, bool on, ComponentFlags mask) {
  SetInfo(component, InfoItem::kFlags, {UParam::Int(on), UParam::Int64(mask)});
}

// The component of that name at any depth.
inline HComponent In(HComponent list, const char* name) {
  HComponent found = kInvalidHandle;
  Ok(qxPropFindComponent(&found, list, name));
  return found;
}

// Asks for the value as T, whatever the property's own type. The index may also be a special one
// such as kMaxValue, which reads the limit instead of an element.
template <typename T = int>
T Read(HComponent property, int index = 0) {
  UValue slot;
  Ok(qxPropReadValues(property, {kValueTypeOf<T>, 1, &slot}, index));
  return slot.As<T>();
}

// Returns a std::string, so the caller's copy does not depend on the library's pointer.
inline std::string ReadText(HComponent property, int index = 0) {
  return Read<const char*>(property, index);
}

// Fetches the count first, then the elements one by one; for properties that read as int.
inline Ints ReadAll(HComponent property) {
  Ints values(Info<int>(property, InfoItem::kValueCount));
  for (int i = 0; i < std::ssize(values); ++i) values[i] = Read(property, i);
  return values;
}

// Returns the code for tests that expect a refusal. T names the type of the values handed over,
// not that of the property: texts may go to an int property and be looked up or parsed there. The
// last parameter swaps the driver's write for the host's.
template <typename T>
int TryWrite(HComponent property, std::initializer_list<T> values, int index = 0,
             decltype(&qxPropWriteValues) write = qxPropWriteValues) {
  std::vector<UValue> slots(values.begin(), values.end());
  const auto count = static_cast<std::uint32_t>(slots.size());
  return write(property, {kValueTypeOf<T>, count, slots.data()}, index, WriteMode::kValues, 0);
}

// For writes that must succeed. With kMaxValue, kMinValue or kDefaultValue as the index it sets
// that limit or default instead of an element.
template <typename T>
void Write(HComponent property, T value, int index = 0) {
  Ok(TryWrite(property, {value}, index));
}

template <typename T>
int HostWrite(HComponent property, T value, int index = 0) {
  return TryWrite(property, {value}, index, qxPropHostWriteValues);
}

// The size travels beside the pointer, so zero bytes inside the block do not end it.
inline void WriteBlock(HComponent property, const std::string& bytes) {
  UValue slot{bytes.data()};
  Ok(qxPropWriteValues(property, {ValueType::kString, 1, &slot}, 0, WriteMode::kBlock,
                       bytes.size()));
}

inline std::string ReadBlock(HComponent property) {
  std::string bytes(Info<std::size_t>(property, InfoItem::kBlockSize), '?');
  Ok(qxPropReadBinary(property, bytes.data(), bytes.size(), 0));
  return bytes;
}

// Replaces the whole dictionary. The order is kept and matters: a setting whose value has no entry
// reads as the first one.
inline void SetChoices(HComponent property, std::vector<std::pair<const char*, int>> choices) {
  Ok(qxPropClearTranslationTable(property));
  for (const auto& [text, value] : choices) {
    Ok(qxPropAddTranslationEntry(property, text, UValue{value}));
  }
}

// Returns the handle of the entry below the parent, which is what the other helpers and tests go
// on with, not the handle of the list itself.
inline HComponent Register(HComponent parent, HComponent list, EntryIndex index = kAnyIndex) {
  HComponent entry = kInvalidHandle;
  Ok(qxPropRegisterComponent(parent, list, index, &entry));
  return entry;
}

inline HComponent AddList(HComponent parent, const char* name, ComponentFlags flags = kReadWrite) {
  HComponent list = kInvalidHandle;
  Ok(qxPropCreateList(&list, name, 0, flags));
  return Register(parent, list);
}

inline HComponent AddProperty(HComponent list, const char* name, ValueType type,
                              ComponentFlags flags = kSetting, int count = 1,
                              EntryIndex index = kAnyIndex) {
  HComponent property = kInvalidHandle;
  Ok(qxPropCreateProperty(list, name, type, count, flags, nullptr, index, &property));
  return property;
}

// Writes as the driver does, so it also works for a property that the host may not write. This
// first write also settles the default.
inline HComponent AddInt(HComponent list, const char* name, int value = 0,
                         ComponentFlags flags = kSetting) {
  const HComponent property = AddProperty(list, name, ValueType::kInt, flags);
  Write(property, value);
  return property;
}

inline std::pair<int, std::string> LastError() {
  int code = 0;
  char text[256];
  std::size_t size = sizeof text;
  Ok(qxPropGetLastError(&code, text, &size));
  return {code, text};
}

// Gives each test a tree of its own: top_ below the root and list_ inside it. Derived lists,
// copies and handler methods are put below top_ too, so deleting it clears up after the test.
class TreeFixture : public testing::Test {
 protected:
  using Handler = std::function<void(HComponent)>;

  // Runs before the members are destroyed, so the handlers that the methods point to still exist
  // while the tree goes.
  ~TreeFixture() override { Ok(qxPropDeleteList(top_)); }

  HComponent Derive(HComponent base, const char* name) const {
    HComponent list = kInvalidHandle;
    Ok(qxPropCreateDerivedList(&list, base, name));
    return Register(top_, list);
  }

  HComponent Copy(HComponent source, const char* name) const {
    HComponent list = kInvalidHandle;
    Ok(qxPropCreateListCopy(&list, source, name));
    return Register(top_, list);
  }

  // Returns the handler's method.
  HComponent Attach(HComponent component, Handler handler) {
    // The library takes a plain function, so the lambda captures nothing and finds the real
    // handler through the context pointer.
    const MethodFunction call = [](HComponent, std::size_t, const UParam* context, std::size_t,
                                   UParam* params) -> std::intptr_t {
      (*context->value.As<Handler*>())(params[0].value.As<HComponent>());
      return -1;  // Ignored.
    };
    // The address must stay valid while later handlers are added. A deque keeps its elements in
    // place on emplace_back; a vector could move them.
    const UParam context = UParam::Pointer(&handlers_.emplace_back(std::move(handler)));
    // Numbered from the count after the insertion, so methods below the same top_ do not share a
    // name.
    const std::string name = "Handler" + std::to_string(handlers_.size()) + "@ii";
    HComponent method = kInvalidHandle;
    Ok(qxPropCreateMethod(top_, name.c_str(), call, context, kReadable, kAnyIndex, &method));
    Ok(qxPropAttachChangedHandler(component, method));
    return method;
  }

  // Attaches a handler that notes its parameter for TakeCalls.
  HComponent Watch(HComponent component) {
    return Attach(component, [this](HComponent changed) { calls_.push_back(changed); });
  }
  // Leaves an empty list behind, so the next call returns only what came after this one.
  std::vector<HComponent> TakeCalls() { return std::exchange(calls_, {}); }

  // Must be declared before list_, which is created below it; members are initialised in the order
  // of their declaration.
  const HComponent top_ = AddList(kRootHandle, "Test");
  const HComponent list_ = AddList(top_, "List");

 private:
  std::deque<Handler> handlers_;
  std::vector<HComponent> calls_;
};

}  // namespace qx::test
