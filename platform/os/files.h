// The root of all stored state, and reading and replacing whole files. Any thread may call these.
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "os/file_descriptor.h"

namespace qx::os {

// $QX_HOME, else $XDG_DATA_HOME/qx, else ~/.local/share/qx. Looked up anew on every call; the
// folder is not created.
std::filesystem::path HomeFolder();

// The most that a stored file may hold to be read: far more than any stored list, key or pattern
// needs, and little enough that reading it cannot take all the memory.
inline constexpr std::uintmax_t kLargestStoredFile = std::uintmax_t{1} << 30;

// All bytes of a file, or nothing (and the reason in `error`) when it cannot be read.
std::optional<std::string> ReadFile(const std::filesystem::path& path,
                                    std::error_code* error = nullptr);

// Like ReadFile, for what must be a plain file of at most `largest` bytes. Anything else is refused
// before a byte is read: std::errc::is_a_directory, std::errc::not_supported for any other kind
// (the open does not wait for the writer of a FIFO), std::errc::file_too_large.
std::optional<std::string> ReadPlainFile(
    const std::filesystem::path& path, std::error_code* error = nullptr,
    std::uintmax_t largest = std::numeric_limits<std::uintmax_t>::max());

// Creates or replaces a file through a temporary beside it, so that a reader, or the next run after
// a crash, finds either the old or the new bytes. A link to a plain file stays, and the file it
// names is replaced. Any other target that is there is refused before a byte is written:
// std::errc::is_a_directory, and for a FIFO, a device or a link to one an error that equals
// std::errc::not_supported and says that it is not a plain file. The file's folder must exist. It
// first removes the temporaries that killed writers left in that folder, as
// RemoveUnlockedTemporaries() does.
[[nodiscard]] std::error_code ReplaceFile(const std::filesystem::path& path,
                                          std::string_view bytes);

// Creates the folder that is to hold `path`, with all missing folders above it.
std::error_code CreateParentFolders(const std::filesystem::path& path);

// The topmost of `folder` and the folders above it that are missing, which is the one that could
// not be made; empty when `folder` is there.
std::filesystem::path FirstMissingFolder(const std::filesystem::path& folder);

// A path in `folder` that no other running thread of any process is given. Its name starts with a
// dot and holds the number of the calling thread.
std::filesystem::path TemporaryPathIn(const std::filesystem::path& folder);

// A new file or folder under a temporary name, which its descriptor holds locked (flock) for as
// long as it is open, also once it has been renamed. Unlike a thread's number the lock tells every
// process, in any PID namespace, that its writer has not ended.
struct LockedTemporary {
  FileDescriptor file;
  std::filesystem::path path;
};

enum class TemporaryKind { kFile, kFolder };

// A path in `folder` of the form of a LockedTemporary, which nobody holds locked: for what is to
// be removed anyway, and which a cleaner may remove first.
std::filesystem::path UnlockedTemporaryPathIn(const std::filesystem::path& folder);

// Creates a LockedTemporary in `folder`: a file open for writing, with the rights 0666 less the
// umask, or a folder open for reading, with 0777 less the umask.
std::optional<LockedTemporary> CreateLockedTemporaryIn(const std::filesystem::path& folder,
                                                       std::error_code& error,
                                                       TemporaryKind kind = TemporaryKind::kFile);

// Removes, a folder with all inside, each LockedTemporary in `folder` that nobody holds locked:
// what a killed writer left behind. One that cannot be opened to try its lock stays, as do all
// other temporaries.
void RemoveUnlockedTemporaries(const std::filesystem::path& folder);

// Adds the extension, which includes its dot, unless the part after the last slash or backslash has
// a dot.
std::string AppendDefaultExtension(const std::string& path, std::string_view extension);

// Turns any text into a part of a file name: it holds no dot or separator, is at most 200 bytes
// long, and differs for different texts.
std::string EscapeFileName(std::string_view text);

}  // namespace qx::os
