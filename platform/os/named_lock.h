// A name that processes sharing a QX_HOME can hold open and lock. It is a file lock, so a killed
// process leaves nothing held.
#pragma once

#include <string_view>

#include "os/file_descriptor.h"

namespace qx::os {

// Objects of one name exclude each other whether they live in one process or in several. An object
// does not keep apart the threads that share it, and is not recursive. When the lock file cannot be
// made, it behaves as the name's only holder.
class NamedLock {
 public:
  // Holds the name, unlocked, until destruction.
  explicit NamedLock(std::string_view name);

  // Whether any object holds the name.
  static bool IsHeld(std::string_view name);
  bool HasOtherHolders() const;

  void lock();
  void unlock();

 private:
  FileDescriptor file_;
};

}  // namespace qx::os
