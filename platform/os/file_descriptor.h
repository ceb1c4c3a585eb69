// An open file that closes itself.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

namespace qx::os {

// errno as an error code.
std::error_code LastError();

class FileDescriptor {
 public:
  FileDescriptor() = default;
  // Takes the flags of open(2); programs that the process starts never inherit the file. After a
  // failure the object is false and LastError() says why.
  FileDescriptor(const std::filesystem::path& path, int flags);
  FileDescriptor(FileDescriptor&& other) noexcept : number_(std::exchange(other.number_, -1)) {}
  FileDescriptor& operator=(FileDescriptor other) noexcept {
    std::swap(number_, other.number_);
    return *this;
  }
  ~FileDescriptor();

  explicit operator bool() const { return number_ >= 0; }
  int Get() const { return number_; }

  // Writes all of the bytes, unbuffered.
  std::error_code Write(std::string_view bytes) const;

 private:
  int number_ = -1;
};

}  // namespace qx::os
