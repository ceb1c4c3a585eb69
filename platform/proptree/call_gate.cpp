/*
 * Lets lists be closed while other threads may still be calling into their components. A GatedCall
 * counts itself into the gates that cover its component; CloseGates bars new calls, then waits
 * until no other thread is inside. Each thread also records the gates it has entered, so a
 * GatedCall must end on the thread that began it, the latest first.
 */
#include "proptree/call_gate.h"

#include <algorithm>
#include <ranges>
#include <vector>

#include "proptree/failure.h"

namespace qx::proptree {
namespace {

using State = CallGate::State;

// The gates of the calls that this thread is inside of, innermost last.
thread_local std::vector<const CallGate*> enteredGates;

// The closing thread may enter even a closed gate, until RetireGate clears the closer.
bool MayEnter(const CallGate& gate) {
  if (gate.state == State::kOpen || gate.closer == std::this_thread::get_id()) return true;
  // A call in flight finishes, with what it calls in turn.
  return gate.state == State::kClosing && !enteredGates.empty();
}

int InsideOnOtherThreads(const CallGate& gate) {
  // A thread that closes a list from within a call would otherwise wait for itself. It may be
  // inside several times: 3 calls, 2 of them its own, leave 1.
  return gate.inside - static_cast<int>(std::ranges::count(enteredGates, &gate));
}

CallGate& GateOf(List& list) { return *list.gate; }

}  // namespace

GatedCall::GatedCall(LockedStore& store, Component& component, bool endsLocked)
    : store_(*store), endsLocked_(endsLocked) {
  if (List* list = RootLevelList(component)) gates_[0] = list->gate;
  if (component.codeGate != gates_[0]) gates_[1] = component.codeGate;
  // Tests both gates before entering either, so a refusal leaves no count behind.
  for (const auto& gate : gates_) {
    if (gate && !MayEnter(*gate)) {
      gates_ = {};
      return;
    }
  }
  for (const auto& gate : gates_) {
    if (!gate) continue;
    ++gate->inside;
    enteredGates.push_back(gate.get());
  }
  entered_ = true;
}

GatedCall::~GatedCall() {
  bool closing = false;
  for (const auto& gate : gates_ | std::views::reverse) {
    if (!gate) continue;
    enteredGates.pop_back();
    --gate->inside;
    closing = closing || gate->state != State::kOpen;
  }
  if (!closing) return;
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

std::shared_ptr<CallGate> CodeGateOf(const Component& entry) {
  if (entry.codeGate || !entry.parent) return entry.codeGate;
  return RootLevelList(*entry.parent)->gate;
}

void RetireGate(List& list) {
  if (!list.gate || list.gate->state == State::kOpen) return;
  list.gate->state = State::kClosed;
  list.gate->closer = {};
}

void CloseGates(LockedStore& store, std::span<List* const> lists) {
  std::vector<std::shared_ptr<CallGate>> gates;
  for (List* list : lists) {
    // Marks every gate before waiting for any. One that another thread is closing keeps its
    // closer.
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
