// Counts the calls of methods, handlers and callbacks below each list of the root, and of their
// copies elsewhere, so that a close of such a list can let those in flight finish and keep new ones
// out, before the owner of their code takes it away. A call is entered under the lock of its list's
// group, or all of them, and may end outside it; a close is marked and waited for under all of
// them.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <span>
#include <thread>

#include "proptree/store.h"

namespace qx::proptree {

struct CallGate {
  enum class State { kOpen, kClosing, kClosed };

  std::atomic<State> state = State::kOpen;  // Changed under all locks.
  std::thread::id closer;                   // Set under all locks before the state leaves kOpen.
  std::atomic<int> inside = 0;              // Calls in flight, on all threads.
};

// One call of foreign code found at or below `component`, entered under the lock of its group. It
// is counted from here to its end, unless the gate refuses it: while a close waits, only the
// closing thread and threads that are inside another call may enter; once it has closed, only the
// closing thread.
class [[nodiscard]] GatedCall {
 public:
  // `endsLocked` says whether this thread holds the lock again when the call ends.
  GatedCall(LockedStore& store, Component& component, bool endsLocked = true);
  ~GatedCall();
  GatedCall(const GatedCall&) = delete;
  GatedCall& operator=(const GatedCall&) = delete;

  bool Entered() const { return entered_; }
  // For a call that must answer: a dead-handle failure unless it entered.
  void Require(const Component& component) const;

 private:
  Store& store_;
  const bool endsLocked_;
  // That of the list of the root that holds the component, and the one its code came from where
  // that is another. Kept for the call, even if the lists go.
  std::array<std::shared_ptr<CallGate>, 2> gates_;
  bool entered_ = false;
};

// The list of the root, or without a parent, that holds `component` or is `component`.
List* RootLevelList(Component& component);

// The gate that the function of a method, or the callbacks of a property, go through: that of the
// list of the root where it was made, also for a copy of it or a mirror placed elsewhere. Under the
// lock of the entry's group.
std::shared_ptr<CallGate> CodeGateOf(const Component& entry);

// For a list that goes: once its gate has been closed, it lets nobody in, its closer neither.
void RetireGate(List& list);

// Closes the gates of these lists of the root, and returns once no other thread is inside a call
// below one of them. `store` holds all locks.
void CloseGates(LockedStore& store, std::span<List* const> lists);

}  // namespace qx::proptree
