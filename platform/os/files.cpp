#include "os/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "os/file_descriptor.h"

namespace qx::os {
namespace {

namespace fs = std::filesystem;

const char* NonEmptyVariable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

fs::path UserFolder() {
  if (const char* home = NonEmptyVariable("HOME")) return home;
  // Services are often started without HOME.
  std::array<char, 4096> texts;
  passwd entry;
  passwd* found = nullptr;
  getpwuid_r(getuid(), &entry, texts.data(), texts.size(), &found);
  return found ? found->pw_dir : "/";
}

std::error_code ReadToEnd(const FileDescriptor& file, std::string& bytes) {
  std::array<char, 16384> piece;
  for (;;) {
    const ssize_t count = TEMP_FAILURE_RETRY(read(file.Get(), piece.data(), piece.size()));
    if (count < 0) return LastError();
    if (count == 0) return {};
    bytes.append(piece.data(), count);
  }
}

std::error_code WriteInPlace(const fs::path& path, std::string_view bytes) {
  const FileDescriptor file(path, O_WRONLY);
  return file ? file.Write(bytes) : LastError();
}

std::error_code WriteAndRename(const fs::path& path, std::string_view bytes,
                               std::optional<mode_t> permissions) {
  const fs::path temporary = TemporaryPathIn(path.parent_path());
  const FileDescriptor file(temporary, O_WRONLY | O_CREAT | O_EXCL);
  if (!file) return LastError();
  if (permissions) fchmod(file.Get(), *permissions);

  std::error_code error = file.Write(bytes);
  if (!error && fsync(file.Get()) != 0) error = LastError();
  if (!error) fs::rename(temporary, path, error);
  if (error) unlink(temporary.c_str());
  return error;
}

// FNV-1a. Unlike std::hash it is the same in every build, as stored names must be.
std::uint64_t StableHash(std::string_view text) {
  std::uint64_t hash = 0xCBF29CE484222325;
  for (const unsigned char c : text) hash = (hash ^ c) * 0x100000001B3;
  return hash;
}

}  // namespace

fs::path HomeFolder() {
  if (const char* home = NonEmptyVariable("QX_HOME")) return home;
  if (const char* data = NonEmptyVariable("XDG_DATA_HOME")) return fs::path(data) / "qx";
  return UserFolder() / ".local/share/qx";
}

std::optional<std::string> ReadFile(const fs::path& path, std::error_code* error) {
  std::string bytes;
  const FileDescriptor file(path, O_RDONLY);
  const std::error_code result = file ? ReadToEnd(file, bytes) : LastError();
  if (error) *error = result;
  if (result) return std::nullopt;
  return bytes;
}

std::error_code ReplaceFile(const fs::path& path, std::string_view bytes) {
  struct stat old;
  if (stat(path.c_str(), &old) != 0) return WriteAndRename(path, bytes, std::nullopt);

  // A rename must not replace a device or a link, nor get round a file's write protection.
  if (!S_ISREG(old.st_mode)) return WriteInPlace(path, bytes);
  if (access(path.c_str(), W_OK) != 0) return LastError();
  std::error_code error;
  const fs::path target = fs::is_symlink(path, error) ? fs::canonical(path, error) : path;
  return error ? error : WriteAndRename(target, bytes, old.st_mode & ACCESSPERMS);
}

std::error_code CreateParentFolders(const fs::path& path) {
  std::error_code error;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), error);
  return error;
}

fs::path TemporaryPathIn(const fs::path& folder) {
  // The time keeps it apart from what a killed thread with the same number has left behind.
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return folder / (".tmp-" + std::to_string(gettid()) + '-' + std::to_string(now.count()));
}

std::string AppendDefaultExtension(const std::string& path, std::string_view extension) {
  const auto last = path.find_last_of("./\\");
  return last != std::string::npos && path[last] == '.' ? path : path + std::string(extension);
}

std::string EscapeFileName(std::string_view text) {
  constexpr std::string_view kPunctuation = " #-_";
  constexpr std::string_view kHexDigits = "0123456789ABCDEF";
  constexpr std::size_t kLongestInFull = 175;

  std::string name;
  for (const unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        kPunctuation.find(c) != std::string_view::npos) {
      name += c;
    } else {
      name += {'%', kHexDigits[c / 16], kHexDigits[c % 16]};
    }
  }
  if (name.size() <= kLongestInFull) return name;
  return name.substr(0, kLongestInFull) + '~' + std::to_string(StableHash(text));
}

}  // namespace qx::os
