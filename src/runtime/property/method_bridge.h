// The one bridge from a call of the property tree to a member function. It checks the context and
// the parameters, and lets no exception into the library. It runs on the thread that calls the
// method or writes the property.
//
// The member's parameters say what it is handed, in order:
//   int, const char*   the next parameter of the call (a text is never null)
//   CComponentRef      the next parameter as a handle: for a change handler, what it is attached to
//   UParam*            the next parameter itself, to check or write to; null if the call has none
//   CalledMethod       no parameter, but the method's own handle, through which it finds siblings
//   std::span<UParam>  only on its own: all the parameters, unchecked
// It returns a result code or nothing. Its class has `Log()`, which gives a LogMsgWriter.
#pragma once

#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "runtime/error_report.h"
#include "runtime/property/component_ref.h"

namespace qx {

struct CalledMethod : CComponentRef {};

// Null unless the parameter is a text.
inline const char* TextOf(const UParam& param) {
  return param.tag == ParamTag::kString ? param.value.As<const char*>() : nullptr;
}

namespace bridge {

int ReportParameterCount(const LogMsgWriter& log, std::size_t got, std::size_t need);
int ReportNullText(const LogMsgWriter& log);
int ReportException(const LogMsgWriter& log, const std::exception& error);

template <typename T>
constexpr bool kNeedsParameter = !std::is_same_v<T, CalledMethod> && !std::is_same_v<T, UParam*>;

// Hands out a call's parameters one after the other.
struct ParameterReader {
  template <typename T>
  T Next() {
    if constexpr (std::is_same_v<T, CalledMethod>) {
      return {CComponentRef{method}};
    } else if constexpr (std::is_same_v<T, CComponentRef>) {
      return CComponentRef{Next<HComponent>()};
    } else if constexpr (std::is_same_v<T, UParam*>) {
      return next == end ? nullptr : next++;
    } else if constexpr (std::is_same_v<T, const char*>) {
      const char* text = TextOf(*next++);
      sawNullText |= text == nullptr;
      return text;
    } else {
      return next++->value.As<T>();
    }
  }

  HComponent method;
  UParam* next;
  UParam* end;
  bool sawNullText = false;
};

template <typename Member>
struct Signature;

template <typename Class, typename Result, typename... Args>
struct Signature<Result (Class::*)(Args...)> {
  using Object = Class;

  template <auto kMember>
  static int Call(Object& object, HComponent method, std::span<UParam> params) {
    constexpr std::size_t kNeeded = (std::size_t{0} + ... + kNeedsParameter<Args>);
    if (params.size() < kNeeded) return ReportParameterCount(object.Log(), params.size(), kNeeded);
    ParameterReader reader{method, params.data(), params.data() + params.size()};
    const std::tuple<Object&, Args...> arguments{object, reader.Next<Args>()...};  // in order
    if (reader.sawNullText) return ReportNullText(object.Log());
    return ResultOf([&] { return std::apply(kMember, arguments); });
  }
};

template <typename Class, typename Result>
struct Signature<Result (Class::*)(std::span<UParam>)> {
  using Object = Class;

  template <auto kMember>
  static int Call(Object& object, HComponent, std::span<UParam> params) {
    return ResultOf([&] { return (object.*kMember)(params); });
  }
};

template <typename Class, typename Result, typename... Args>
struct Signature<Result (Class::*)(Args...) const> : Signature<Result (Class::*)(Args...)> {};

}  // namespace bridge

template <auto kMember>
using ObjectOf = typename bridge::Signature<decltype(kMember)>::Object;

// The object in a call's context, or null.
inline void* ContextObject(const UParam* context, std::size_t contextCount) {
  const bool holdsObject = contextCount > 0 && context && context->tag == ParamTag::kPointer;
  return holdsObject ? context->value.As<void*>() : nullptr;
}

// A MethodFunction.
template <auto kMember>
std::intptr_t ObjectHandlerCall(HComponent method, std::size_t paramCount, const UParam* context,
                                std::size_t contextCount, UParam* params) noexcept {
  auto* object = static_cast<ObjectOf<kMember>*>(ContextObject(context, contextCount));
  if (!object) return kErrNoContextObject;
  try {
    return bridge::Signature<decltype(kMember)>::template Call<kMember>(
        *object, method, {params, params ? paramCount : 0});
  } catch (const std::exception& error) {
    return bridge::ReportException(object->Log(), error);
  }
}

struct Method {
  EntryIndex index = kAnyIndex;
  std::string_view name;  // with its signature
  ComponentFlags flags = kReadable;
  std::string_view doc;
};

// Creates a method in `list` that calls the member on `object`, which must outlive it. A change
// handler is a method too: hand the result to `onChange` or AttachHandler.
template <auto kMember>
CComponentRef AddMethod(CComponentRef list, ObjectOf<kMember>& object, const Method& description) {
  return list
      .CreateMethod(std::string(description.name), ObjectHandlerCall<kMember>,
                    UParam::Pointer(&object), description.flags, description.index)
      .SetDocString(std::string(description.doc));
}

// Owns a callback of the library; it is called for the properties it was registered with.
class PropertyCallback {
 public:
  PropertyCallback(CallbackFunction function, const void* object);
  ~PropertyCallback();
  PropertyCallback(const PropertyCallback&) = delete;
  PropertyCallback& operator=(const PropertyCallback&) = delete;

  void RegisterWith(CComponentRef property) const;

 private:
  HCallback handle_ = 0;
};

// A ReadCallback for a member that takes the component about to be read.
template <auto kMember>
int CallbackHandlerStub(HComponent component, std::size_t, const UParam* context,
                        std::size_t contextCount) noexcept {
  UParam param = UParam::Handle(component);
  return static_cast<int>(ObjectHandlerCall<kMember>(component, 1, context, contextCount, &param));
}

}  // namespace qx
