#include "proptree/call_gate.h"

#include <algorithm>
#include <vector>

#include "proptree/failure.h"

namespace qx::proptree {
namespace {

using State = CallGate::State;

// The gates of the calls that this thread is inside of, innermost last.
thread_local std::vector<const CallGate*> enteredGates;

bool MayEnter(const CallGate& gate) {
  if (gate.state == State::kOpen || gate.closer == std::this_thread::get_id()) return true;
  // A call in flight finishes, with what it calls in turn.
  return gate.state == State::kClosing && !enteredGates.empty();
}

int InsideOnOtherThreads(const CallGate& gate) {
  return gate.inside - static_cast<int>(std::ranges::count(enteredGates, &gate));
}

CallGate& GateOf(List& list) { return *list.gate; }

}  // namespace

GatedCall::GatedCall(LockedStore& store, Component& component, bool endsLocked)
    : store_(*store), endsLocked_(endsLocked) {
  List* list = RootLevelList(component);
  if (!list) {
    entered_ = true;
    return;
  }
  if (!MayEnter(GateOf(*list))) return;
  gate_ = list->gate;
  ++gate_->inside;
  enteredGates.push_back(gate_.get());
  entered_ = true;
}

GatedCall::~GatedCall() {
  if (!gate_) return;
  enteredGates.pop_back();
  --gate_->inside;
  if (gate_->state == State::kOpen) return;
  // Under the lock, so that the close cannot miss it between looking and waiting.
  if (endsLocked_) {
    store_.callsLeft.notify_all();
  } else {
    const LockedStore store;
    store->callsLeft.notify_all();
  }
}

void GatedCall::Require(const Component& component) const {
  if (!entered_) {
    throw Failure{kErrComponentIDInvalid,
                  "Component '" + component.name + "' lies in a list that is being closed"};
  }
}

List* RootLevelList(Component& component) {
  List* list =
      component.type == ComponentType::kList ? static_cast<List*>(&component) : component.parent;
  while (list && list->parent && list->parent->parent) list = list->parent;
  return list;
}

void CloseGates(LockedStore& store, std::span<List* const> lists) {
  std::vector<std::shared_ptr<CallGate>> gates;
  for (List* list : lists) {
    CallGate& gate = GateOf(*list);
    if (gate.state == State::kOpen) {
      gate.state = State::kClosing;
      gate.closer = std::this_thread::get_id();
    }
    gates.push_back(list->gate);
  }
  store.Wait(store->callsLeft, [&] {
    return std::ranges::all_of(gates,
                               [](const auto& gate) { return InsideOnOtherThreads(*gate) == 0; });
  });
  for (const auto& gate : gates) {
    if (gate->closer == std::this_thread::get_id()) gate->state = State::kClosed;
  }
}

}  // namespace qx::proptree
