// One writer's hold on a log file that it may share with other writers and processes. The first
// holder of an XML file writes its header and the last one its closing tag.
//
// Every operation takes the file's own lock. A signal that ends the wait for it makes the
// constructor and Write() throw std::system_error, and the destructor leave the closing tag out, as
// a killed writer does. The owner keeps its threads apart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "os/file_descriptor.h"
#include "os/named_lock.h"
#include "runtime/log/debug_file_parser.h"
#include "runtime/log/log_writer.h"
#include "runtime/thread/sync_objects.h"

namespace qx {

// The path of a configured output file: "STDLOGDIR" stands for the directory, and the format's
// extension is added where it is missing.
std::string buildLogFilePath(const std::string& directory, std::string fileName,
                             LogFileFormat format);

struct LogEntry {
  std::uint32_t ticks;
  int processId;
  LogLevel level;
  std::string_view message;
};

class LogFilePtr {
 public:
  // A file that is in use is never cleared. `log` is told when a backup fails, so the caller must
  // hold its output lock.
  LogFilePtr(const std::string& path, const WriterSettings& settings, const LogMsgWriter& log);
  ~LogFilePtr();

  // Whether a writer of any process has the file open.
  static bool isLogFileInUse(const std::string& path);

  bool IsOpen() const { return static_cast<bool>(file_); }
  void Write(const LogEntry& entry);

 private:
  bool Resume(const std::string& path, const std::string& header);

  const LogFileFormat format_;
  CMutex lock_;
  std::optional<os::NamedLock> holding_;
  os::FileDescriptor file_;
  std::uint32_t lastFileTick_ = 0;  // 0 until there is an entry
  std::string line_;                // kept for its capacity
};

}  // namespace qx
