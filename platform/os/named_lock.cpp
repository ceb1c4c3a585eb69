#include "os/named_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "os/debug_output.h"
#include "os/files.h"

namespace qx::os {
namespace {

// The two bytes of the lock file that get locked. The locks belong to the open file and not to the
// process, which is what keeps two objects of one process apart.
enum Byte : off_t {
  kExclusion,  // locked for writing by the one owner
  kPresence,   // locked for reading by every holder
};

// Lock files are never deleted: one process might lock the old file and another the new one.
std::filesystem::path LockFilePath(std::string_view name) {
  return HomeFolder() / "locks" / (EscapeFileName(name) + ".lock");
}

// Many objects may hold one name; the path is told once a module.
bool FirstWarningOf(const std::filesystem::path& path) {
  static std::mutex mutex;
  static std::set<std::filesystem::path> told;
  const std::lock_guard lock(mutex);
  return told.insert(path).second;
}

// The open never waits, for the writer of a FIFO say, and anything but a plain file is left closed.
FileDescriptor OpenLockFile(const std::filesystem::path& path, int flags, bool warn) {
  FileDescriptor file(path, flags | O_NONBLOCK);
  const int openError = errno;
  struct stat status;
  const bool plain =
      file ? fstat(file.Get(), &status) == 0 && S_ISREG(status.st_mode) : openError != EISDIR;
  if (plain) return file;
  if (warn && FirstWarningOf(path)) {
    WriteDebugOutput("NamedLock::NamedLock: WARNING!!! Lock file " + path.string() +
                     " is not a plain file and is passed over.\n");
  }
  return {};
}

// The one lock call that may wait; it does not try again after a signal, so that a process stuck
// while it holds the lock cannot keep another from ending.
bool SetLock(const FileDescriptor& file, Byte byte, short type, int command) {
  const struct flock range = {.l_type = type, .l_whence = SEEK_SET, .l_start = byte, .l_len = 1};
  if (!file) return true;
  if (command == F_OFD_SETLKW) return fcntl(file.Get(), command, &range) == 0;
  return TEMP_FAILURE_RETRY(fcntl(file.Get(), command, &range)) == 0;
}

bool OthersArePresent(const FileDescriptor& file) {
  struct flock range = {.l_type = F_WRLCK, .l_whence = SEEK_SET, .l_start = kPresence, .l_len = 1};
  return file && fcntl(file.Get(), F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

}  // namespace

NamedLock::NamedLock(std::string_view name) {
  const std::filesystem::path path = LockFilePath(name);
  CreateParentFolders(path);
  file_ = OpenLockFile(path, O_RDWR | O_CREAT, true);
  // A read lock waits only for a write lock on the same byte, which nobody takes.
  SetLock(file_, kPresence, F_RDLCK, F_OFD_SETLK);
}

bool NamedLock::IsHeld(std::string_view name) {
  return OthersArePresent(OpenLockFile(LockFilePath(name), O_RDONLY, false));
}

bool NamedLock::HasOtherHolders() const { return OthersArePresent(file_); }

// Any other failure leaves it as it always was: the holder goes on as if it had the lock.
void NamedLock::lock() {
  if (!SetLock(file_, kExclusion, F_WRLCK, F_OFD_SETLKW) && errno == EINTR) {
    throw std::system_error(LastError(), "waiting for a named lock");
  }
}

bool NamedLock::try_lock() { return SetLock(file_, kExclusion, F_WRLCK, F_OFD_SETLK); }

void NamedLock::unlock() { SetLock(file_, kExclusion, F_UNLCK, F_OFD_SETLK); }

}  // namespace qx::os
