#include "os/named_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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

void SetLock(const FileDescriptor& file, Byte byte, short type) {
  const struct flock range = {.l_type = type, .l_whence = SEEK_SET, .l_start = byte, .l_len = 1};
  if (file) TEMP_FAILURE_RETRY(fcntl(file.Get(), F_OFD_SETLKW, &range));
}

bool OthersArePresent(const FileDescriptor& file) {
  struct flock range = {.l_type = F_WRLCK, .l_whence = SEEK_SET, .l_start = kPresence, .l_len = 1};
  return file && fcntl(file.Get(), F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

}  // namespace

NamedLock::NamedLock(std::string_view name) {
  const std::filesystem::path path = LockFilePath(name);
  CreateParentFolders(path);
  file_ = FileDescriptor(path, O_RDWR | O_CREAT);
  SetLock(file_, kPresence, F_RDLCK);
}

bool NamedLock::IsHeld(std::string_view name) {
  return OthersArePresent(FileDescriptor(LockFilePath(name), O_RDONLY));
}

bool NamedLock::HasOtherHolders() const { return OthersArePresent(file_); }

void NamedLock::lock() { SetLock(file_, kExclusion, F_WRLCK); }

void NamedLock::unlock() { SetLock(file_, kExclusion, F_UNLCK); }

}  // namespace qx::os
