#include "os/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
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

constexpr std::string_view kTemporaryPrefix = ".tmp-";
// The lock, not the thread's number, tells whether it is in use. A temporary of the older form,
// ".tmp-" and a number, tells nothing of its writer, and stays.
constexpr std::string_view kLockedTemporaryPrefix = ".tmp-locked-";

bool IsSameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// True while the name `path` leads to the open `file`.
bool StillNames(const FileDescriptor& file, const fs::path& path) {
  struct stat opened, named;
  return fstat(file.Get(), &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
         IsSameFile(opened, named);
}

// A file may grow while it is read, so `largest` binds the bytes read too.
std::error_code ReadToEnd(const FileDescriptor& file, std::string& bytes,
                          std::uintmax_t largest = std::numeric_limits<std::uintmax_t>::max()) {
  std::array<char, 16384> piece;
  for (;;) {
    const ssize_t count = TEMP_FAILURE_RETRY(read(file.Get(), piece.data(), piece.size()));
    if (count < 0) return LastError();
    if (count == 0) return {};
    if (static_cast<std::uintmax_t>(count) > largest - bytes.size()) {
      return std::make_error_code(std::errc::file_too_large);
    }
    bytes.append(piece.data(), count);
  }
}

std::error_code CheckPlain(const FileDescriptor& file, std::uintmax_t largest) {
  struct stat status;
  if (fstat(file.Get(), &status) != 0) return LastError();
  if (S_ISDIR(status.st_mode)) return std::make_error_code(std::errc::is_a_directory);
  if (!S_ISREG(status.st_mode)) return std::make_error_code(std::errc::not_supported);
  if (static_cast<std::uintmax_t>(status.st_size) > largest) {
    return std::make_error_code(std::errc::file_too_large);
  }
  return {};
}

// Only ReplaceFile() gives this error; its message is the one thing it adds to not_supported.
class NotPlainFileCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "qx.files"; }
  std::string message(int) const override { return "not a plain file"; }
  std::error_condition default_error_condition(int) const noexcept override {
    return std::errc::not_supported;
  }
};

std::error_code NotPlainFile() {
  static const NotPlainFileCategory category;
  return {static_cast<int>(std::errc::not_supported), category};
}

std::error_code WriteAndRename(const fs::path& path, std::string_view bytes,
                               std::optional<mode_t> permissions) {
  RemoveUnlockedTemporaries(path.parent_path());
  std::error_code error;
  const std::optional<LockedTemporary> temporary =
      CreateLockedTemporaryIn(path.parent_path(), error);
  if (!temporary) return error;
  const FileDescriptor& file = temporary->file;
  if (permissions) fchmod(file.Get(), *permissions);

  error = file.Write(bytes);
  if (!error && fsync(file.Get()) != 0) error = LastError();
  if (!error) fs::rename(temporary->path, path, error);
  if (error) unlink(temporary->path.c_str());
  return error;
}

// Makes a file or a folder that nobody else has made.
FileDescriptor CreateNew(const fs::path& path, TemporaryKind kind) {
  if (kind == TemporaryKind::kFile) return FileDescriptor(path, O_WRONLY | O_CREAT | O_EXCL);
  if (mkdir(path.c_str(), 0777) != 0) return {};
  FileDescriptor folder(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (!folder) {
    // A cleaner may have taken it away before it was opened to be locked: then the name is as good
    // as taken, and another is tried.
    const int reason = errno == ENOENT ? EEXIST : errno;
    rmdir(path.c_str());
    errno = reason;
  }
  return folder;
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

std::optional<std::string> ReadPlainFile(const fs::path& path, std::error_code* error,
                                         std::uintmax_t largest) {
  std::string bytes;
  const FileDescriptor file(path, O_RDONLY | O_NONBLOCK);
  std::error_code result = file ? CheckPlain(file, largest) : LastError();
  if (!result) result = ReadToEnd(file, bytes, largest);
  if (error) *error = result;
  if (result) return std::nullopt;
  return bytes;
}

std::error_code ReplaceFile(const fs::path& path, std::string_view bytes) {
  struct stat old;
  if (stat(path.c_str(), &old) != 0) return WriteAndRename(path, bytes, std::nullopt);

  // Writing into a FIFO waits for a reader and into a device may store nothing, and a rename would
  // put a file in their place; none of that is a save. Nor may a rename get round a file's write
  // protection, or replace a link.
  if (S_ISDIR(old.st_mode)) return std::make_error_code(std::errc::is_a_directory);
  if (!S_ISREG(old.st_mode)) return NotPlainFile();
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

fs::path FirstMissingFolder(const fs::path& folder) {
  std::error_code error;
  fs::path missing;
  for (fs::path at = folder; !at.empty() && !fs::exists(at, error); at = at.parent_path()) {
    missing = at;
    if (at == at.parent_path()) break;
  }
  return missing;
}

fs::path TemporaryPathIn(const fs::path& folder) {
  // The time keeps it apart from what a killed thread with the same number has left behind.
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return folder / (std::string(kTemporaryPrefix) + std::to_string(gettid()) + '-' +
                   std::to_string(now.count()));
}

fs::path UnlockedTemporaryPathIn(const fs::path& folder) {
  return folder / (std::string(kLockedTemporaryPrefix) +
                   TemporaryPathIn({}).native().substr(kTemporaryPrefix.size()));
}

std::optional<LockedTemporary> CreateLockedTemporaryIn(const fs::path& folder,
                                                       std::error_code& error, TemporaryKind kind) {
  // A thread of another PID namespace may have the same number, and so the same name; and a
  // cleaner may take the lock and remove the file between its creation and the lock.
  constexpr int kMostTries = 100;
  for (int tried = 0; tried < kMostTries; ++tried) {
    LockedTemporary created{.path = UnlockedTemporaryPathIn(folder)};
    created.file = CreateNew(created.path, kind);
    if (!created.file && errno == EEXIST) continue;
    if (!created.file) {
      error = LastError();
      return std::nullopt;
    }
    if (flock(created.file.Get(), LOCK_EX | LOCK_NB) == 0 &&
        StillNames(created.file, created.path)) {
      error.clear();
      return created;
    }
  }
  error = std::make_error_code(std::errc::file_exists);
  return std::nullopt;
}

void RemoveUnlockedTemporaries(const fs::path& folder) {
  std::error_code error;
  const fs::path where = folder.empty() ? fs::path(".") : folder;
  for (fs::directory_iterator entry(where, error), end; entry != end; entry.increment(error)) {
    if (!entry->path().filename().native().starts_with(kLockedTemporaryPrefix)) continue;
    // A lock needs no right to write, and the open does not wait for the writer of a FIFO.
    const FileDescriptor file(entry->path(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
    struct stat status;
    if (!file || fstat(file.Get(), &status) != 0) continue;
    const bool isFolder = S_ISDIR(status.st_mode);
    if (!isFolder && !S_ISREG(status.st_mode)) continue;
    if (flock(file.Get(), LOCK_EX | LOCK_NB) == 0 && StillNames(file, entry->path())) {
      std::error_code ignored;
      if (isFolder) {
        fs::remove_all(entry->path(), ignored);
      } else {
        unlink(entry->path().c_str());
      }
    }
  }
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
