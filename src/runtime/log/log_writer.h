// The logger. A writer finds its levels and outputs under its name in the debug-flags file of the
// log directory; any number of writers and processes may share one log file. Without that file it
// writes only what must always be written, to the debugger output, and its errors and warnings too
// where that output is shown.
//
// Any thread may write. A message that reaches standard output or a shown debugger output is
// written whole under the machine-wide output lock, and one to a file under the lock of the log
// file, inside the output lock where both are taken; a disabled level takes no lock and formats
// nothing. A signal ends a wait for the output lock, or a write to the shown debugger output that
// waits for its reader, and drops the message (see os::WriteDebugOutput).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qx {

struct WriterSettings;

// Level n is enabled by bit n of a writer's flags.
enum class LogLevel {
  kImportantInformation = 1,
  kWarning = 2,
  kError = 3,
  kTrace = 5,
  kAlways = 31,
};

inline constexpr char kDebugFlagsFileName[] = "qxDebugFlags.qxd";

// By convention a message starts with "%s: " and the function's qualified name, and ends with a
// line end. It is not escaped: pass outside texts through makeXmlSafe(). No failure reaches the
// caller.
class LogMsgWriter {
 public:
  explicit LogMsgWriter(std::string name = {},
                        std::string_view debugFileName = kDebugFlagsFileName);
  ~LogMsgWriter();

  // Whether the debug-flags file has an entry of that name.
  static bool hasDebugWriterEntry(std::string_view name);

  const std::string& getName() const { return name_; }
  // Empty when the writer has not been assigned a file.
  const std::string& getLogFileName() const;

  // For callers whose arguments are costly to work out.
  bool IsEnabled(LogLevel level) const { return (flags_ >> static_cast<int>(level)) & 1; }

  [[gnu::format(printf, 2, 3)]] void writeImportantInformation(const char* format, ...) const;
  [[gnu::format(printf, 2, 3)]] void writeWarning(const char* format, ...) const;
  [[gnu::format(printf, 2, 3)]] void writeError(const char* format, ...) const;
  [[gnu::format(printf, 2, 3)]] void writeTrace(const char* format, ...) const;
  [[gnu::format(printf, 2, 3)]] void writeAlways(const char* format, ...) const;
  [[gnu::format(printf, 3, 0)]] void writeMessage(LogLevel level, const char* format,
                                                  va_list arguments) const noexcept;

 private:
  struct Impl;

  void processDebugData(std::string_view debugFileName);
  void setOutputToFile(const std::string& fileName, const WriterSettings& settings);
  void logCurrentConfiguration() const;

  const std::string name_;
  std::uint32_t flags_;  // changes only during construction
  std::unique_ptr<Impl> impl_;
};

// The writer of everything that has no device at hand, named after the device family. It is made by
// the first call and lives until the module is unloaded; a static object that logs from its
// destructor must therefore call this in its constructor.
LogMsgWriter& ProcessLog();

}  // namespace qx
