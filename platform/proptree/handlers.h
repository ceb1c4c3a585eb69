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

// While one lives, the calling thread loads stored lists, its handlers included, and every list
// derived from one it loads is loaded too and has its handlers called in its own turn. A change
// that leaves what a property shows as it was then calls for no handler of the properties derived
// from it, which would only do again what their own turn does.
class [[nodiscard]] LoadingOnThisThread {
 public:
  LoadingOnThisThread() { ++depth; }
  ~LoadingOnThisThread() { --depth; }
  LoadingOnThisThread(const LoadingOnThisThread&) = delete;
  LoadingOnThisThread& operator=(const LoadingOnThisThread&) = delete;

  static bool IsOn() { return depth > 0; }

 private:
  static inline thread_local int depth = 0;
};

// Gathers the calls under the store's lock and makes them outside it. A change that no handler
// listens to costs a walk up its lists and allocates nothing.
class PendingHandlers {
 public:
  // For a change just made to `property`. Also renews the stamps, there and where it is inherited.
  void NoteChange(Property& property, Change change);

  // For a restore that left `property` as it was, since it inherited all: its handlers and those of
  // its lists, as NoteChange would call for, but not those of the properties derived from it.
  void NoteUnchanged(Property& property);

  // For a component whose handlers were just switched on again.
  void NoteUnmuted(Component& component);

  // After many changes each handler needs to run only once, when all that it listens to have.
  void DropRepeats();

  void Run(LockedStore& store) {
    for (const HandlerCall& call : calls_) RunOne(store, call);
  }

 private:
  void Follow(Property& property, Change change, bool muted);
  // Calls for the handlers of `property` and its lists.
  void AddLevels(const Property& property);
  void Add(const Component& component, const Component& firstHolder);
  static void RunOne(LockedStore& store, const HandlerCall& call);

  std::vector<HandlerCall> calls_;
};

}  // namespace qx::proptree
