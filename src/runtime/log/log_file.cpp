#include "runtime/log/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <tuple>

#include "os/files.h"
#include "runtime/system_info.h"
#include "runtime/text.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kClosingTag = "</Qalvex_dadurirLogFile>";

std::string_view ExtensionOf(LogFileFormat format) {
  constexpr std::array kExtensions = {".xml", ".txt", ".qxlog"};
  return kExtensions[static_cast<std::size_t>(format)];
}

// Formed from the full path, so that processes agree on it whatever their working directory.
std::string LockName(const std::string& path) {
  std::error_code error;
  const fs::path full = fs::absolute(path, error).lexically_normal();
  std::string name = error ? path : full.string();
  replaceChars(name, "\\/", '#');
  return name;
}

std::string HoldersName(const std::string& path) {
  return LockName(path) + "E1181EB1-E598-46ab-B2EB-FA5B9B2FBF03";
}

std::string XmlHeader(const std::string& path, const std::string& stylesheet) {
  std::string header = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n";
  if (stylesheet != "none") {
    header += "<?xml-stylesheet href=\"" + stylesheet + "\" type=\"text/xsl\"?>\n";
  }
  return header + "<Qalvex_dadurirLogFile name=\"" + path + "\">\n";
}

void RemoveAll(std::string& text, std::string_view piece) {
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) {
    text.erase(at, piece.size());
  }
}

// The "ts" field of the last entry, or 0.
std::uint32_t LastTickIn(std::string_view entries) {
  constexpr std::string_view kField = "ts=\"";
  const std::size_t field = entries.rfind(kField);
  if (field == std::string_view::npos) return 0;
  const std::size_t digits = entries.find_first_not_of(' ', field + kField.size());
  std::uint32_t tick = 0;
  if (digits != std::string_view::npos) {
    std::from_chars(entries.data() + digits, entries.data() + entries.size(), tick);
  }
  return tick;
}

void createBackup(const std::string& path, const LogMsgWriter& log) {
  const std::string backup = path + ".bak";
  std::error_code ignored;
  std::error_code error;
  if (fs::exists(backup, ignored) && !fs::remove(backup, error)) {
    log.writeAlways("Failed to delete file '%s'. errno: %s(%d)", backup.c_str(),
                    GetSystemErrorText(error.value()).c_str(), error.value());
  }
  if (!fs::exists(path, ignored)) return;
  fs::rename(path, backup, error);
  if (error) {
    log.writeAlways("Failed to rename file '%s' to '%s'. errno: %s(%d)", path.c_str(),
                    backup.c_str(), GetSystemErrorText(error.value()).c_str(), error.value());
  }
}

// Appending, so that no holder overwrites what another has written since. A FIFO is refused without
// waiting for a reader: each write would wait for one too, and end the process once it has gone.
os::FileDescriptor OpenToAppend(const std::string& path, bool truncate) {
  os::FileDescriptor file(path,
                          O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | (truncate ? O_TRUNC : 0));
  struct stat status;
  if (!file || fstat(file.Get(), &status) != 0 || S_ISFIFO(status.st_mode)) return {};
  fcntl(file.Get(), F_SETFL, fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
  return file;
}

}  // namespace

std::string buildLogFilePath(const std::string& directory, std::string fileName,
                             LogFileFormat format) {
  constexpr std::string_view kPlaceholder = "STDLOGDIR";
  std::ranges::replace(fileName, '\\', '/');
  if (const auto at = fileName.find(kPlaceholder); at != std::string::npos) {
    fileName.replace(at, kPlaceholder.size(), directory);
  }
  if (!fileName.ends_with(ExtensionOf(format))) fileName += ExtensionOf(format);
  return fileName;
}

LogFilePtr::LogFilePtr(const std::string& path, const WriterSettings& settings,
                       const LogMsgWriter& log)
    : format_(settings.fileFormat), lock_(LockName(path)) {
  const std::lock_guard lock(lock_);
  const bool alone = !holding_.emplace(HoldersName(path)).HasOtherHolders();
  const bool clear = alone && settings.clearFile;
  const std::string header =
      format_ == LogFileFormat::kXml ? XmlHeader(path, settings.stylesheet) : "";

  os::CreateParentFolders(path);
  if (clear) createBackup(path, log);
  const bool resumed = alone && !clear && Resume(path, header);
  file_ = OpenToAppend(path, clear);
  if (file_ && alone && !resumed) file_.Write(header);
}

LogFilePtr::~LogFilePtr() {
  std::unique_lock lock(lock_, std::defer_lock);
  try {
    lock.lock();
  } catch (const std::system_error&) {
    return;  // a signal ended the wait: the file stays open-ended, as a killed writer leaves it
  }
  if (file_ && format_ == LogFileFormat::kXml && !holding_->HasOtherHolders()) {
    file_.Write(kClosingTag);
  }
  // Still under the lock, or two that close together could each leave the tag to the other.
  holding_.reset();
}

bool LogFilePtr::isLogFileInUse(const std::string& path) {
  return os::NamedLock::IsHeld(HoldersName(path));
}

// Prepares the file of an earlier run for more entries. False when there is none, or it is no plain
// file: a FIFO would block the read, a device might never end.
bool LogFilePtr::Resume(const std::string& path, const std::string& header) {
  if (format_ == LogFileFormat::kFragment) return false;
  auto entries = os::ReadPlainFile(path);
  if (!entries) return false;
  lastFileTick_ = LastTickIn(*entries);
  if (format_ == LogFileFormat::kXml) {
    RemoveAll(*entries, header);
    RemoveAll(*entries, kClosingTag);
    // Should this fail, new entries behind the old closing tag are better than none.
    std::ignore = os::ReplaceFile(path, header + *entries);
  }
  return true;
}

void LogFilePtr::Write(const LogEntry& entry) {
  const std::uint32_t delta = lastFileTick_ == 0 ? 0 : entry.ticks - lastFileTick_;
  lastFileTick_ = entry.ticks;

  const bool isText = format_ == LogFileFormat::kText;
  std::array<char, 96> head;
  std::snprintf(head.data(), head.size(),
                isText ? "ts=\"%10u\" td=\"%10u\" procId=\"%10d\" df=\"%2d\":"
                       : "<logmsg ts=\"%u\" td=\"%u\" procId=\"%d\" df=\"%d\" msg=\"",
                entry.ticks, delta, entry.processId, static_cast<int>(entry.level));
  line_.assign(head.data()).append(entry.message).append(isText ? "" : "\" />\n");

  const std::lock_guard lock(lock_);
  file_.Write(line_);
}

}  // namespace qx
