// Change handlers: which of them a change calls for, and running them.
#pragma once

#include <vector>

#include "proptree/store.h"

namespace qx::proptree {

struct HandlerCall {
  ComponentId method;
  ComponentId component;

  friend auto operator<=>(const HandlerCall&, const HandlerCall&) = default;
};

// Gathers the calls under the store's lock and makes them outside it. A change that no handler
// listens to costs a walk up its lists and allocates nothing.
class PendingHandlers {
 public:
  // For a change just made to `property`. Also renews the stamps, there and where it is inherited.
  void NoteChange(Property& property, Change change);

  // For a component whose handlers were just switched on again.
  void NoteUnmuted(Component& component);

  // After many changes each handler needs to run only once, when all that it listens to have.
  void DropRepeats();

  void Run(LockedStore& store) {
    for (const HandlerCall& call : calls_) RunOne(store, call);
  }

 private:
  void Follow(Property& property, Change change, bool muted);
  void Add(const Component& component);
  static void RunOne(LockedStore& store, const HandlerCall& call);

  std::vector<HandlerCall> calls_;
};

}  // namespace qx::proptree
