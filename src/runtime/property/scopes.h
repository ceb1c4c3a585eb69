// Guards that put the property tree back as it was when their scope ends.
#pragma once

#include "runtime/property/component_ref.h"

namespace qx {

template <int (*kLock)(), int (*kUnlock)()>
class [[nodiscard]] LibraryLock {
 public:
  LibraryLock() { kLock(); }
  ~LibraryLock() { kUnlock(); }
  LibraryLock(const LibraryLock&) = delete;
  LibraryLock& operator=(const LibraryLock&) = delete;
};

// Groups reads and writes that belong together, and keeps the library's texts alive. Recursive.
using TreeLock = LibraryLock<qxPropLockTree, qxPropUnlockTree>;
// Serialises saving, loading and copying whole lists. Recursive.
using GlobalLock = LibraryLock<qxPropLockGlobal, qxPropUnlockGlobal>;

// Holds back the change handlers at and below a component; at the end they all run once.
class [[nodiscard]] CAttributeScope {
 public:
  explicit CAttributeScope(CComponentRef component) : component_(component.SetAttr26(true)) {}
  ~CAttributeScope() {
    // Fails only when the component is gone, and then no handler is left to run.
    const UParam off = UParam::Int(0);
    qxPropSetComponentInfo(component_.Handle(), InfoItem::kHandlersMuted, &off, 1);
  }
  CAttributeScope(const CAttributeScope&) = delete;
  CAttributeScope& operator=(const CAttributeScope&) = delete;

 private:
  CComponentRef component_;
};

// An entry of any kind that is removed from its list, if it still exists, when its owner goes.
class OwnedComponent : public CComponentRef {
 public:
  explicit OwnedComponent(CComponentRef entry) : CComponentRef(entry) {}
  ~OwnedComponent() {
    if (IsValid()) qxPropUnregisterComponent(Handle());
  }
  OwnedComponent(const OwnedComponent&) = delete;
  OwnedComponent& operator=(const OwnedComponent&) = delete;
};

// Runs the change handlers at and below a component without changing a value.
inline void PulseHandlers(CComponentRef component) { const CAttributeScope scope(component); }

}  // namespace qx
