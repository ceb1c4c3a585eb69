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
const Component* FirstHolder(const Component& component) {
  const Component* holder = &component;
  while (holder && holder->handlers.empty()) holder = holder->base;
  return holder;
}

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
  Follow(property, change, IsMuted(property), nullptr);
}

// A change reaches every setting derived from the property's, a chain as deep as the derivation.
// Each of their lists most often derives from the one at its height above the base property, so
// the first holder of handlers is found from the base's in a step, not by a walk down the chain.
void PendingHandlers::Follow(Property& property, Change change, bool muted, const Levels* ofBase) {
  property.DropStamps();
  if (change.differs) TellRunningHandlers(property);
  Levels levels;
  if (!muted) AddLevels(property, ofBase, levels);

  if (!change.differs && LoadingOnThisThread::IsOn()) return;
  for (Component* component : property.derived) {
    Property& derived = *AsProperty(*component);
    const Change inherited{.setsValues = change.setsValues && !derived.OwnsValues(),
                           .setsCount = change.setsCount && !derived.OwnsCount(),
                           .differs = change.differs};
    if (inherited.setsValues || inherited.setsCount) {
      Follow(derived, inherited, muted, &levels);
    } else if (change.differs && !derived.OwnsValues()) {
      // It keeps its own count, but a shrinking base takes inherited values away.
      ForEachCounterpart(derived, [](Component& counterpart) { counterpart.DropStamps(); });
    }
  }
}

void PendingHandlers::NoteUnchanged(Property& property, const LockedStore& store) {
  if (IsMuted(property)) return;
  property.DropStamps();
  // Foreign code may have changed anything while the lock was left.
  const bool mayKnow = !store.WasLeft();
  if (!mayKnow) firstHolders_.clear();
  for (const Component* level = &property; level; level = level->parent) {
    const Component* holder = mayKnow ? KnownFirstHolder(*level) : FirstHolder(*level);
    if (holder) Add(*level, *holder);
  }
}

// Many properties of a load derive from those visited before; so do their lists.
const Component* PendingHandlers::KnownFirstHolder(const Component& component) {
  std::vector<const Component*> walked;
  const Component* holder = &component;
  for (; holder && holder->handlers.empty(); holder = holder->base) {
    if (const auto known = firstHolders_.find(holder); known != firstHolders_.end()) {
      holder = known->second;
      break;
    }
    walked.push_back(holder);
  }
  for (const Component* each : walked) firstHolders_.emplace(each, holder);
  return holder;
}

void PendingHandlers::AddLevels(const Property& property, const Levels* ofBase, Levels& levels) {
  const bool isMuted = IsMuted(property);
  std::size_t height = 0;
  for (const Component* level = &property; level; level = level->parent, ++height) {
    const bool isKnown = ofBase && height < ofBase->count && level->base &&
                         level->base == ofBase->components[height];
    const Component* holder = !isKnown                  ? FirstHolder(*level)
                              : level->handlers.empty() ? ofBase->holders[height]
                                                        : level;
    if (height < Levels::kMost) {
      levels.components[height] = level;
      levels.holders[height] = holder;
      levels.count = height + 1;
    }
    if (holder && !isMuted) Add(*level, *holder);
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
