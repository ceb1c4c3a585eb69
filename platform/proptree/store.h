// The one tree of the process, the inner lock that guards it, and the way from a handle to a node.
// The lock is never held while a method, handler or callback runs.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "proptree/component.h"
#include "proptree/list_table.h"
#include "proptree/property.h"

namespace qx::proptree {

struct Callback {
  CallbackFunction function;
  UParam context;
};

class Store {
 public:
  Store();

  // Null for a dead handle.
  Component* Find(HComponent handle) const {
    if (handle == kRootHandle) return lists.Find(ListTable::kRootId);
    List* list = lists.Find(ListIdOf(handle));
    if (!list || IndexOf(handle) == kContentsIndex) return list;
    return list->At(IndexOf(handle));
  }
  Component* Find(ComponentId id) const;

  // These throw for a dead handle and for a component of another kind.
  Component& Get(HComponent handle) const;
  List& GetList(HComponent handle) const;
  Property& GetProperty(HComponent handle) const;
  Property& GetProperty(ComponentId id) const;
  Method& GetMethod(HComponent handle) const;
  void RequireCallback(HCallback callback) const;

  ListTable lists;
  // The root, and the lists that are not registered yet.
  std::map<ListId, std::unique_ptr<Component>> parentless;
  std::map<HCallback, Callback> callbacks;
  HCallback lastCallback = 0;
  // Told whenever a call leaves a list whose close is waiting for it.
  std::condition_variable callsLeft;

 private:
  friend class LockedStore;
  std::mutex mutex_;
};

// The only way to the store: it holds the inner lock for its lifetime.
class LockedStore {
 public:
  LockedStore();

  Store* operator->() const { return &store_; }
  Store& operator*() const { return store_; }

  // Runs foreign code. Afterwards every reference to a component must be looked up again.
  template <typename Function>
  void WhileUnlocked(const Function& function) {
    wasLeft_ = true;
    lock_.unlock();
    try {
      function();
    } catch (...) {
      lock_.lock();
      throw;
    }
    lock_.lock();
  }
  bool WasLeft() const { return wasLeft_; }

  // Leaves the lock until `done` holds. Afterwards every reference must be looked up again.
  template <typename Predicate>
  void Wait(std::condition_variable& condition, const Predicate& done) {
    wasLeft_ = true;
    condition.wait(lock_, done);
  }

 private:
  Store& store_;
  std::unique_lock<std::mutex> lock_;
  bool wasLeft_ = false;
};

}  // namespace qx::proptree
