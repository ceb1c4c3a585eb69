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

LockedStore::LockedStore() : store_(TheStore()), lock_(store_.mutex_) {}

}  // namespace qx::proptree
