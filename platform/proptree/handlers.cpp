#include "proptree/handlers.h"

#include <algorithm>
#include <set>

#include "proptree/call_gate.h"

namespace qx::proptree {
namespace {

// A handler that this thread is inside of. They form a chain on its stack.
struct RunningHandler {
  explicit RunningHandler(const HandlerCall& call) : call(call), outer(innermost) {
    innermost = this;
  }
  RunningHandler(const RunningHandler&) = delete;
  ~RunningHandler() { innermost = outer; }

  static inline thread_local RunningHandler* innermost = nullptr;

  const HandlerCall call;
  RunningHandler* const outer;
  bool calledAgain = false;
  bool valueChanged = false;
};

void TellRunningHandlers(const Property& changed) {
  for (auto* running = RunningHandler::innermost; running; running = running->outer) {
    for (const Component* level = &changed; level; level = level->parent) {
      if (level->serial == running->call.component.serial) running->valueChanged = true;
    }
  }
}

bool IsMuted(const Component& component) {
  return component.muted || (component.parent && IsMuted(*component.parent));
}

// The nearest of `component` and its bases that has handlers of its own: the first whose handlers
// it takes, if it takes any.
const Component* FirstHolder(const Component& component) { return component.FirstHandlerHolder(); }

void Invoke(LockedStore& store, const HandlerCall& call) {
  auto* method = static_cast<Method*>(store->Find(call.method));
  const Component* component = store->Find(call.component);
  if (!method || !method->function || !component) return;
  // Like a deleted one, a handler of a list that is being closed does not run for others.
  const GatedCall gated(store, *method);
  if (!gated.Entered()) return;
  const MethodFunction function = method->function;
  const UParam context = method->context;
  UParam parameter = UParam::Handle(component->Handle());
  store.WhileUnlocked([&] { function(call.method.handle, 1, &context, 1, &parameter); });
}

}  // namespace

void PendingHandlers::NoteChange(Property& property, Change change) {
  Follow(property, change, IsMuted(property));
}

// A change reaches every setting derived from the property's, a chain as deep as the derivation.
void PendingHandlers::Follow(Property& property, Change change, bool muted) {
  property.DropStamps();
  if (change.differs) TellRunningHandlers(property);
  if (!muted && !IsMuted(property)) AddLevels(property);

  if (!change.differs && LoadingOnThisThread::IsOn()) return;
  for (Component* component : property.derived) {
    Property& derived = *AsProperty(*component);
    const Change inherited{.setsValues = change.setsValues && !derived.OwnsValues(),
                           .setsCount = change.setsCount && !derived.OwnsCount(),
                           .differs = change.differs};
    if (inherited.setsValues || inherited.setsCount) {
      Follow(derived, inherited, muted);
    } else if (change.differs && !derived.OwnsValues()) {
      // It keeps its own count, but a shrinking base takes inherited values away.
      ForEachCounterpart(derived, [](Component& counterpart) { counterpart.DropStamps(); });
    }
  }
}

void PendingHandlers::NoteUnchanged(Property& property) {
  if (IsMuted(property)) return;
  property.DropStamps();
  AddLevels(property);
}

void PendingHandlers::AddLevels(const Property& property) {
  for (const Component* level = &property; level; level = level->parent) {
    if (const Component* holder = FirstHolder(*level)) Add(*level, *holder);
  }
}

void PendingHandlers::NoteUnmuted(Component& component) {
  if (IsMuted(component)) return;
  ForEachAtAndBelow(component, [&](Component& part) {
    ForEachCounterpart(part, [&](const Component& counterpart) {
      if (IsMuted(part) || IsMuted(counterpart)) return;
      for (const Component* level = &counterpart; level; level = level->parent) {
        if (const Component* holder = FirstHolder(*level)) Add(*level, *holder);
      }
    });
  });
  DropRepeats();
}

// Inherited handlers come first, as they were attached first. Those of `component` and its bases
// before `firstHolder` are none.
void PendingHandlers::Add(const Component& component, const Component& firstHolder) {
  const std::size_t start = calls_.size();
  for (const Component* holder = &firstHolder; holder; holder = holder->base) {
    std::size_t position = start;
    for (const ComponentId& method : holder->handlers) {
      const HandlerCall call{method, component.Id()};
      if (std::find(calls_.begin() + start, calls_.end(), call) == calls_.end()) {
        calls_.insert(calls_.begin() + position++, call);
      }
    }
  }
}

void PendingHandlers::DropRepeats() {
  std::set<HandlerCall> seen;
  std::vector<HandlerCall> lastOfEach;
  for (auto call = calls_.rbegin(); call != calls_.rend(); ++call) {
    if (seen.insert(*call).second) lastOfEach.push_back(*call);
  }
  calls_.assign(lastOfEach.rbegin(), lastOfEach.rend());
}

void PendingHandlers::RunOne(LockedStore& store, const HandlerCall& call) {
  for (auto* running = RunningHandler::innermost; running; running = running->outer) {
    if (running->call == call) {
      running->calledAgain = true;
      return;
    }
  }
  RunningHandler running(call);
  Invoke(store, call);
  // Only once, so that a handler that always changes its own value still ends.
  if (running.calledAgain && running.valueChanged) Invoke(store, call);
}

}  // namespace qx::proptree
