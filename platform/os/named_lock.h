// A name that processes sharing a QX_HOME can hold open and lock. It is a file lock, so a killed
// process leaves nothing held.
#pragma once

#include <string_view>

#include "os/file_descriptor.h"

namespace qx::os {

// Objects of one name exclude each other whether they live in one process or in several. An object
// does not keep apart the threads that share it, and is not recursive. When the lock file cannot be
// made, or what is at its path is not a plain file, it behaves as the name's only holder; the
// latter is told on the debugger output, since nothing that the home holds may stop the process.
class NamedLock {
 public:
  // Holds the name, unlocked, until destruction.
  explicit NamedLock(std::string_view name);

  // Whether any object holds the name.
  static bool IsHeld(std::string_view name);
  bool HasOtherHolders() const;

  // Waits until no other object has it locked. A signal that the process handles ends the wait:
  // then it throws std::system_error with std::errc::interrupted, and the lock is not taken.
  void lock();
  // Takes it only when no other object has it locked.
  bool try_lock();
  void unlock();

 private:
  FileDescriptor file_;
};

}  // namespace qx::os
