// The three places where the text of a stored list can lie. Any thread may use them, and none needs
// the store's lock.
#pragma once

#include <memory>
#include <string>

#include "qx/handles.h"

namespace qx::proptree {

// Each function throws kErrCantAccessData if it fails, a missing name included.
class Storage {
 public:
  virtual ~Storage() = default;

  virtual std::string Read(const std::string& name) const = 0;
  virtual void Write(const std::string& name, const std::string& text) const = 0;
  virtual void Remove(const std::string& name) const = 0;
};

std::unique_ptr<Storage> StorageFor(StorageFlags flags, StorageScope scope);

}  // namespace qx::proptree
