// Change handlers: which of them a change calls for, and running them.
#pragma once

#include <array>
#include <cstddef>
#include <unordered_map>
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
  // its lists, as NoteChange would call for, but not those of the properties derived from it. It
  // keeps what it learns of the handlers of each level and its bases for the next such call, as
  // long as `store` has not been left.
  void NoteUnchanged(Property& property, const LockedStore& store);

  // For a component whose handlers were just switched on again.
  void NoteUnmuted(Component& component);

  // After many changes each handler needs to run only once, when all that it listens to have.
  void DropRepeats();

  void Run(LockedStore& store) {
    firstHolders_.clear();  // the handlers may change all that
    for (const HandlerCall& call : calls_) RunOne(store, call);
  }

 private:
  // Of a changed property and the lists above it, from the property up: the first holder of
  // handlers of each (null for none), for as many levels as fit.
  struct Levels {
    static constexpr std::size_t kMost = 12;
    std::array<const Component*, kMost> components;
    std::array<const Component*, kMost> holders;
    std::size_t count = 0;
  };

  void Follow(Property& property, Change change, bool muted, const Levels* ofBase);
  // Calls for the handlers of `property` and its lists; fills `levels` for those derived from it.
  void AddLevels(const Property& property, const Levels* ofBase, Levels& levels);
  void Add(const Component& component, const Component& firstHolder);
  const Component* KnownFirstHolder(const Component& component);
  static void RunOne(LockedStore& store, const HandlerCall& call);

  std::vector<HandlerCall> calls_;
  std::unordered_map<const Component*, const Component*> firstHolders_;
};

}  // namespace qx::proptree
