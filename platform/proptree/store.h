// The one tree of the process, the inner lock that guards it, and the way from a handle to a node.
// The lock is never held while a method, handler or callback runs.
//
// The inner lock is a set of locks, each for the groups of lists that fall to it (see ListTable).
// An operation on a component takes its group's; one that adds, removes or links lists, or works
// on the root, takes them all. An operation that only reads shares them with other readers.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "proptree/component.h"
#include "proptree/group_lock.h"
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

  // The changes of flags that only show share the lock with readers, and take turns here by group:
  // each renews what the lists derived from its component show, which another may renew too.
  std::mutex& ShowingFlagsWriters(HComponent handle) {
    const ListId id = handle == kRootHandle ? ListTable::kRootId : ListIdOf(handle);
    return showingFlagsWriters_[lists.GroupOf(id) % kLockCount];
  }

  // Links two groups, as a registration, a derivation or a handler does.
  void Join(const Component& first, const Component& second) {
    lists.Merge(lists.GroupOf(ListIdOf(first.Id().handle)),
                lists.GroupOf(ListIdOf(second.Id().handle)));
  }

  ListTable lists;
  // The root, and the lists that are not registered yet.
  std::map<ListId, std::unique_ptr<Component>> parentless;
  std::map<HCallback, Callback> callbacks;
  HCallback lastCallback = 0;
  // Told whenever a call leaves a list whose close is waiting for it, under a lock of the caller's
  // group, which is one of those the close holds while it looks.
  std::condition_variable_any callsLeft;
  // The root's handlers run on writes below it, in any group: then every operation takes all locks.
  std::atomic<bool> rootHasHandlers = false;

 private:
  friend class LockedStore;
  static constexpr std::size_t kLockCount = 32;
  std::array<GroupLock, kLockCount> locks_;
  std::array<std::mutex, kLockCount> showingFlagsWriters_;
};

// How an operation holds its locks. Shared by those that change nothing but what may change beside
// other readers: the stamps drawn and dropped, the counts of the calls in flight, the single
// number that a write in place changes at once, and the flags that only show. Alone by all others.
enum class Access { kShared, kAlone };

// The only way to the store: it holds the inner lock for its lifetime, the part for one group
// where it is made for a component.
class LockedStore {
 public:
  // All of it.
  explicit LockedStore(Access access = Access::kAlone);
  // The lock of the group of `anchor`'s list; all of it for the root.
  explicit LockedStore(HComponent anchor, Access access = Access::kAlone);
  LockedStore(const LockedStore&) = delete;
  LockedStore& operator=(const LockedStore&) = delete;
  ~LockedStore() { Unlock(); }

  Store* operator->() const { return &store_; }
  Store& operator*() const { return store_; }

  // Runs foreign code. Afterwards every reference to a component must be looked up again.
  template <typename Function>
  void WhileUnlocked(const Function& function) {
    wasLeft_ = true;
    Unlock();
    try {
      function();
    } catch (...) {
      Lock();
      throw;
    }
    Lock();
  }
  bool WasLeft() const { return wasLeft_; }

  // Leaves the lock until `done` holds. Afterwards every reference must be looked up again.
  template <typename Predicate>
  void Wait(std::condition_variable_any& condition, const Predicate& done) {
    wasLeft_ = true;
    Held held{*this};
    condition.wait(held, done);
  }

 private:
  // A group's lock is taken only once the group is known not to have changed meanwhile.
  void Lock();
  void Unlock();

  // What a wait leaves and takes again: the same locks, found again as Lock finds them.
  struct Held {
    LockedStore& store;
    void lock() { store.Lock(); }
    void unlock() { store.Unlock(); }
  };

  void Take(GroupLock& lock) const {
    access_ == Access::kAlone ? lock.lock() : lock.lock_shared(slot_);
  }
  void Release(GroupLock& lock) const {
    access_ == Access::kAlone ? lock.unlock() : lock.unlock_shared(slot_);
  }

  Store& store_;
  const std::optional<ListId> anchor_;
  const Access access_;
  GroupLock* held_ = nullptr;  // null while all are held
  std::size_t slot_ = 0;       // Where this reader counted itself: the same in each lock.
  bool wasLeft_ = false;
};

}  // namespace qx::proptree
