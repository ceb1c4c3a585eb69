/*
 * Wraps open, write and close so that calls interrupted by a signal are repeated.
 */
#include "os/file_descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace qx::os {

// Call it right after the failure, before another call changes errno.
std::error_code LastError() { return {errno, std::generic_category()}; }

FileDescriptor::FileDescriptor(const std::filesystem::path& path, int flags) {
  constexpr mode_t kLeftToUmask = 0666;
  number_ = TEMP_FAILURE_RETRY(open(path.c_str(), flags | O_CLOEXEC, kLeftToUmask));
}

FileDescriptor::~FileDescriptor() {
  if (*this) close(number_);
}

std::error_code FileDescriptor::Write(std::string_view bytes) const {
  while (!bytes.empty()) {
    // One write may take only part of the bytes, so the loop goes on with the rest.
    const ssize_t written = TEMP_FAILURE_RETRY(write(number_, bytes.data(), bytes.size()));
    if (written < 0) return LastError();
    bytes.remove_prefix(written);
  }
  return {};
}

}  // namespace qx::os
