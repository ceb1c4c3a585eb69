// Counts the calls of methods, handlers and callbacks below each list of the root, so that a close
// of such a list can let those in flight finish and keep new ones out, before the owner of their
// code takes it away. Guarded by the store's lock, under which a call is entered and left.
#pragma once

#include <memory>
#include <span>
#include <thread>

#include "proptree/store.h"

namespace qx::proptree {

struct CallGate {
  enum class State { kOpen, kClosing, kClosed };

  State state = State::kOpen;
  std::thread::id closer;  // Once it is no longer open.
  int inside = 0;          // Calls in flight, on all threads.
};

// One call of foreign code found at or below `component`. It is counted from here to its end,
// unless the gate refuses it: while a close waits, only the closing thread and threads that are
// inside another call may enter; once it has closed, only the closing thread.
class [[nodiscard]] GatedCall {
 public:
  GatedCall(LockedStore& store, Component& component);
  ~GatedCall();
  GatedCall(const GatedCall&) = delete;
  GatedCall& operator=(const GatedCall&) = delete;

  bool Entered() const { return entered_; }
  // For a call that must answer: a dead-handle failure unless it entered.
  void Require(const Component& component) const;

 private:
  LockedStore& store_;
  std::shared_ptr<CallGate> gate_;
  bool entered_ = false;
};

// The list of the root, or without a parent, that holds `component` or is `component`.
List* RootLevelList(Component& component);

// Closes the gates of these lists of the root, and returns once no other thread is inside a call
// below one of them.
void CloseGates(LockedStore& store, std::span<List* const> lists);

}  // namespace qx::proptree
