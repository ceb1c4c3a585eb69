#include "proptree/callbacks.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "proptree/call_gate.h"
#include "proptree/failure.h"
#include "proptree/thread_state.h"

namespace qx::proptree {
namespace {

// A read callback that this thread is inside of. They form a chain on its stack.
struct RunningCallback {
  explicit RunningCallback(HCallback callback) : callback(callback), outer(innermost) {
    innermost = this;
  }
  RunningCallback(const RunningCallback&) = delete;
  ~RunningCallback() { innermost = outer; }

  static bool Includes(HCallback callback) {
    const RunningCallback* running = innermost;
    while (running && running->callback != callback) running = running->outer;
    return running != nullptr;
  }

  static inline thread_local const RunningCallback* innermost = nullptr;

  const HCallback callback;
  const RunningCallback* const outer;
};

// The lowest callback of the property above `after`, or 0. Going by number keeps the order of
// creation and needs no copy of a list that may change while the lock is left.
HCallback NextCallback(const Component& property, HCallback after) {
  HCallback next = 0;
  for (const Component* holder = property.FirstCallbackHolder(); holder;
       holder = holder->base ? holder->base->FirstCallbackHolder() : nullptr) {
    for (const HCallback callback : holder->callbacks) {
      if (callback > after && (next == 0 || callback < next)) next = callback;
    }
  }
  return next;
}

template <typename Call>
Property& ForEachCallback(LockedStore& store, Property& start, CallbackKind kind,
                          const Call& call) {
  Property* property = &start;
  for (HCallback handle = 0; (handle = NextCallback(*property, handle)) != 0;) {
    const auto found = store->callbacks.find(handle);
    if (found == store->callbacks.end() || found->second.function.kind != kind) continue;
    const Callback callback = found->second;
    const ComponentId id = property->Id();
    // Those of a list that is being closed are left out for others, as handlers are.
    if (const GatedCall gated(store, *property); gated.Entered()) {
      store.WhileUnlocked([&] { call(handle, callback, id.handle); });
    }
    property = &store->GetProperty(id);
  }
  return *property;
}

}  // namespace

Property& RunReadCallbacks(LockedStore& store, Property& property) {
  return ForEachCallback(store, property, CallbackKind::kBeforeRead,
                         [](HCallback handle, const Callback& callback, HComponent component) {
                           if (RunningCallback::Includes(handle)) return;
                           const RunningCallback running(handle);
                           callback.function.beforeRead(component, 0, &callback.context, 1);
                         });
}

Property& RunValidateCallbacks(LockedStore& store, Property& property,
                               std::span<const Value> values) {
  const ValueType type = property.Type();
  const auto validate = [&](HCallback, const Callback& callback, HComponent component) {
    std::vector<UParam> records;
    for (const Value& value : values) {
      records.push_back(type == ValueType::kString
                            ? UParam::String(value.Bytes().c_str())
                            : UParam{static_cast<ParamTag>(type), value.number});
    }
    Failure earlierError = std::exchange(LastError(), {});
    const int code =
        callback.function.validate(component, records.data(), records.size(), &callback.context);
    if (code == kNoError) {
      LastError() = std::move(earlierError);
      return;
    }
    // The callback's own words, where it left any, say best what is wrong.
    if (LastError().code == code) throw LastError();
    throw Failure{code, LockedStore(component)->Get(component).name};
  };
  return ForEachCallback(store, property, CallbackKind::kValidate, validate);
}

}  // namespace qx::proptree
