/*
 * Finds components by handle or id in the process's one tree and takes the locks that guard it. A
 * LockedStore locks on construction: the one lock its anchor's group falls to, or all of them if
 * it has no anchor or the root has handlers. The getters then turn a handle into a reference or
 * throw a Failure that tells a dead handle from a component of the wrong kind.
 */
#include "proptree/store.h"

#include "proptree/failure.h"
#include "proptree/values/number_text.h"

namespace qx::proptree {
namespace {

// Never destroyed: a plug-in may still delete its lists while the process exits.
Store& TheStore() {
  static Store& store = *std::make_unique<Store>().release();
  return store;
}

[[noreturn]] void ThrowDeadHandle(HComponent handle, bool listExists) {
  throw Failure{listExists ? kErrComponentIDInvalid : kErrInvalidListID,
                FormattedText(UValue{handle}, ValueType::kInt,
                              listExists ? "Handle 0x%08x names no entry of its list"
                                         : "Handle 0x%08x names no list")};
}

[[noreturn]] void ThrowWrongKind(const Component& component, int code, const char* kind) {
  throw Failure{code, "Component '" + component.name + "' is not a " + kind};
}

}  // namespace

Store::Store() {
  auto root = std::make_unique<List>("Root", lists);
  root->SetAllFlags(kReadWrite);
  parentless[ListTable::kRootId] = std::move(root);
}

Component* Store::Find(ComponentId id) const {
  Component* component = Find(id.handle);
  // The handle alone may name another component by now; the serial tells them apart.
  return component && component->serial == id.serial ? component : nullptr;
}

Component& Store::Get(HComponent handle) const {
  Component* component = Find(handle);
  if (!component) ThrowDeadHandle(handle, lists.Find(ListIdOf(handle)) != nullptr);
  return *component;
}

List& Store::GetList(HComponent handle) const {
  Component& component = Get(handle);
  if (component.type != ComponentType::kList) ThrowWrongKind(component, kErrNotAList, "list");
  return static_cast<List&>(component);
}

Property& Store::GetProperty(HComponent handle) const {
  Component& component = Get(handle);
  if (!IsProperty(component.type)) ThrowWrongKind(component, kErrNotAProperty, "property");
  return static_cast<Property&>(component);
}

Property& Store::GetProperty(ComponentId id) const {
  // Get has already thrown if nothing is there, so a different serial means that the list exists
  // but the entry meant is gone.
  if (Get(id.handle).serial != id.serial) ThrowDeadHandle(id.handle, true);
  return GetProperty(id.handle);
}

Method& Store::GetMethod(HComponent handle) const {
  Component& component = Get(handle);
  if (component.type != ComponentType::kMethod) ThrowWrongKind(component, kErrNotAMethod, "method");
  return static_cast<Method&>(component);
}

void Store::RequireCallback(HCallback callback) const {
  if (!callbacks.contains(callback)) throw Failure{kErrInvalidInputParameter, "Unknown callback"};
}

LockedStore::LockedStore(Access access) : store_(TheStore()), access_(access) { Lock(); }

LockedStore::LockedStore(HComponent anchor, Access access)
    : store_(TheStore()),
      anchor_(anchor == kRootHandle || ListIdOf(anchor) == ListTable::kRootId
                  ? std::nullopt
                  : std::optional(ListIdOf(anchor))),
      access_(access) {
  Lock();
}

void LockedStore::Lock() {
  // Take and Release both pass slot_, so it is set before the first lock is taken.
  if (access_ == Access::kShared) slot_ = GroupLock::SlotHere();
  while (anchor_ && !store_.rootHasHandlers.load(std::memory_order_acquire)) {
    // Read before any lock is held, so it is only a guess until checked again below. Group 37, for
    // instance, falls to lock 37 % 32 = 5.
    const GroupId group = store_.lists.GroupOf(*anchor_);
    GroupLock& lock = store_.locks_[group % Store::kLockCount];
    Take(lock);
    // A merge, which holds every lock, may have moved the list since.
    if (store_.lists.GroupOf(*anchor_) == group && !store_.rootHasHandlers.load()) {
      held_ = &lock;
      return;
    }
    // The group moved or the root gained handlers in between: try again, or leave the loop and
    // take all.
    Release(lock);
  }
  // Taken in one fixed order, so that two operations that each need all of them cannot block one
  // another.
  for (GroupLock& lock : store_.locks_) Take(lock);
  held_ = nullptr;
}

void LockedStore::Unlock() {
  // Goes by held_ and not by the group, which may have changed for the next Lock but not for what
  // is held now.
  if (held_) return Release(*held_);
  for (auto lock = store_.locks_.rbegin(); lock != store_.locks_.rend(); ++lock) Release(*lock);
}

}  // namespace qx::proptree
