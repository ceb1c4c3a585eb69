#include "runtime/log/log_writer.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <exception>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "os/clock.h"
#include "os/debug_output.h"
#include "runtime/family.h"
#include "runtime/log/debug_file_parser.h"
#include "runtime/log/log_file.h"
#include "runtime/log/log_file_list.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "runtime/thread/sync_objects.h"

namespace qx {
namespace {

constexpr std::string_view kOutputLockName = "qxStdOutWriteLock";
constexpr std::uint32_t BitOf(LogLevel level) { return 1u << static_cast<int>(level); }
constexpr std::uint32_t kAlwaysOn = BitOf(LogLevel::kAlways);
// Without a flags file, whoever watches the debugger output learns what went wrong.
constexpr std::uint32_t kShownWithoutFlagsFile =
    BitOf(LogLevel::kWarning) | BitOf(LogLevel::kError);

// When any writer of this process last wrote; 0 before the first message.
constinit std::atomic<std::uint32_t> lastProcessTick = 0;

std::string DebugFilePath(std::string_view debugFileName) {
  return getLogPath().append("/").append(debugFileName);
}

void ReportXmlError(const LogMsgWriter& log, const char* function, const CExpatImpl& parser) {
  if (parser.GetErrorCode() == 0) return;
  log.writeAlways("%s: ERROR!!! XML error: %d(%s).\n", function, parser.GetErrorCode(),
                  parser.GetErrorString());
}

// Starts the list afresh, with those of the configured fragment files that still exist.
void RebuildLogFileList(const std::vector<std::string>& configuredFiles) {
  const std::string directory = getLogPath();
  std::vector<std::string> paths;
  for (const std::string& file : configuredFiles) {
    std::string path = buildLogFilePath(directory, file, LogFileFormat::kFragment);
    if (access(path.c_str(), R_OK) == 0) paths.push_back(std::move(path));
  }
  writeLogFileList(directory, std::move(paths));
}

void AddToLogFileList(const std::string& path, const LogMsgWriter& log) {
  constexpr char kFunction[] = "LogMsgWriter::setOutputToFile";
  const std::string directory = getLogPath();
  const std::string listPath = LogFileListPath(directory);
  CLogFileListParser list;
  if (!list.ParseFile(listPath)) {
    log.writeWarning("%s: WARNING!!! log file list(%s) not found.\n", kFunction, listPath.c_str());
  }
  ReportXmlError(log, kFunction, list);

  std::vector<std::string> paths = list.FileNames();
  paths.push_back(path);
  writeLogFileList(directory, std::move(paths));
}

std::string DescribeOutputs(std::uint32_t outputMask, const std::string& fileName) {
  const std::pair<LogOutput, std::string> outputs[] = {
      {kLogToStandardOutput, "standard out"},
      {kLogToDebugger, "system debug output"},
      {kLogToFile, "file(" + makeXmlSafe(fileName) + ")"},
  };
  std::string text;
  for (const auto& [output, description] : outputs) {
    if (outputMask & output) text += (text.empty() ? "" : ", ") + description;
  }
  return text;
}

// Set once a wait for the output lock was ended by a signal: from then on a message that would wait
// for another process is dropped, so that a process that is stuck while it holds the lock, its
// standard error unread say, cannot keep this one from ending.
constinit std::atomic<bool> outputLockWaitInterrupted = false;

// False when the message is to be dropped.
bool LockOutput(std::unique_lock<CMutex>& lock) {
  if (outputLockWaitInterrupted.load(std::memory_order_relaxed)) {
    if (!lock.mutex()->LockUnlessAnotherObjectHolds()) return false;
    lock = std::unique_lock(*lock.release(), std::adopt_lock);
    return true;
  }
  try {
    lock.lock();
    return true;
  } catch (const std::system_error&) {
    outputLockWaitInterrupted = true;
    return false;
  }
}

}  // namespace

struct LogMsgWriter::Impl {
  void Write(LogLevel level, std::string_view message);
  void WriteToConsoles(std::uint32_t ticks, std::uint32_t delta, std::string_view message);
  // The output lock keeps apart the lines of the processes that write to a console; the file has
  // its own lock.
  bool WritesToConsole() const {
    return (outputMask & kLogToStandardOutput) ||
           ((outputMask & kLogToDebugger) && os::IsDebugOutputShown());
  }

  const int processId = getpid();
  const bool firstLoggerProcess = !CMutex::Exists(kOutputLockName);
  // These two change only during the writer's construction.
  std::uint32_t outputMask = kLogToDebugger;
  std::string fileName;

  // Guards all below; again by the same thread when a file reports its failure through the writer.
  std::recursive_mutex amongThreads;
  CMutex outputLock{kOutputLockName};
  std::unique_ptr<LogFilePtr> file;
  // Both kept for their capacity.
  std::vector<char> formatBuffer;
  std::string consoleLine;
};

void LogMsgWriter::Impl::Write(LogLevel level, std::string_view message) {
  const std::uint32_t ticks = os::TickCount();
  const std::uint32_t previous = lastProcessTick.exchange(ticks, std::memory_order_relaxed);
  if (file) file->Write({ticks, processId, level, message});
  if (outputMask & (kLogToDebugger | kLogToStandardOutput)) {
    WriteToConsoles(ticks, previous == 0 ? 0 : ticks - previous, message);
  }
}

void LogMsgWriter::Impl::WriteToConsoles(std::uint32_t ticks, std::uint32_t delta,
                                         std::string_view message) {
  std::array<char, 48> head;
  std::snprintf(head.data(), head.size(), "{%10u, %10u, %10d}: ", ticks, delta, processId);
  consoleLine.assign(head.data()).append(message);
  if (outputMask & kLogToDebugger) os::WriteDebugOutput(consoleLine);
  if (outputMask & kLogToStandardOutput) {
    std::fwrite(consoleLine.data(), 1, consoleLine.size(), stdout);
    std::fflush(stdout);
  }
}

LogMsgWriter::LogMsgWriter(std::string name, std::string_view debugFileName)
    : name_(std::move(name)), flags_(kAlwaysOn), impl_(std::make_unique<Impl>()) {
  // With a debug-flags file the output lock is held throughout, so that writers starting together
  // agree on who clears and lists a file. Should a signal end that wait, the writer starts alone.
  const std::lock_guard threads(impl_->amongThreads);
  std::unique_lock lock(impl_->outputLock, std::defer_lock);
  if (access(DebugFilePath(debugFileName).c_str(), F_OK) == 0) LockOutput(lock);
  processDebugData(debugFileName);
  logCurrentConfiguration();
}

LogMsgWriter::~LogMsgWriter() {
  writeImportantInformation("%s: Process %d disconnected from logger %s.\n",
                            "LogMsgWriter::~LogMsgWriter", impl_->processId, name_.c_str());
}

bool LogMsgWriter::hasDebugWriterEntry(std::string_view name) {
  CDebugFileParser parser(name);
  return parser.ParseFile(DebugFilePath(kDebugFlagsFileName)) && parser.Found();
}

const std::string& LogMsgWriter::getLogFileName() const { return impl_->fileName; }

// A macro, because only the variadic function itself can start its argument list.
#define QX_DEFINE_LOG_ENTRY_POINT(function, level)             \
  void LogMsgWriter::function(const char* format, ...) const { \
    if (!IsEnabled(level)) return;                             \
    va_list arguments;                                         \
    va_start(arguments, format);                               \
    writeMessage(level, format, arguments);                    \
    va_end(arguments);                                         \
  }

QX_DEFINE_LOG_ENTRY_POINT(writeImportantInformation, LogLevel::kImportantInformation)
QX_DEFINE_LOG_ENTRY_POINT(writeWarning, LogLevel::kWarning)
QX_DEFINE_LOG_ENTRY_POINT(writeError, LogLevel::kError)
QX_DEFINE_LOG_ENTRY_POINT(writeTrace, LogLevel::kTrace)
QX_DEFINE_LOG_ENTRY_POINT(writeAlways, LogLevel::kAlways)

#undef QX_DEFINE_LOG_ENTRY_POINT

void LogMsgWriter::writeMessage(LogLevel level, const char* format,
                                va_list arguments) const noexcept {
  if (!IsEnabled(level) || impl_->outputMask == 0) return;
  try {
    const std::lock_guard threads(impl_->amongThreads);
    std::unique_lock lock(impl_->outputLock, std::defer_lock);
    if (impl_->WritesToConsole() && !LockOutput(lock)) return;
    impl_->Write(level, formatGrowingBuffer(impl_->formatBuffer, format, arguments));
  } catch (const std::exception&) {
    // Out of memory, or a signal ended the wait for the file's lock. Callers log from catch
    // handlers and destructors, so the message is dropped.
  }
}

void LogMsgWriter::processDebugData(std::string_view debugFileName) {
  CDebugFileParser parser(name_);
  if (!parser.ParseFile(DebugFilePath(debugFileName))) {
    if (os::IsDebugOutputShown()) flags_ |= kShownWithoutFlagsFile;
    return;
  }
  ReportXmlError(*this, "LogMsgWriter::processDebugData", parser);
  if (impl_->firstLoggerProcess) RebuildLogFileList(parser.FragmentFiles());

  const WriterSettings& settings = parser.Settings();
  flags_ = settings.flags | kAlwaysOn;
  impl_->outputMask = settings.outputMask;
  if (settings.outputMask & kLogToFile) {
    const std::string file = settings.outputFile.empty() ? "defaultLog" : settings.outputFile;
    setOutputToFile(buildLogFilePath(getLogPath(), file, settings.fileFormat), settings);
  }
}

void LogMsgWriter::setOutputToFile(const std::string& fileName, const WriterSettings& settings) {
  impl_->fileName = fileName;
  if (settings.fileFormat == LogFileFormat::kFragment && !LogFilePtr::isLogFileInUse(fileName)) {
    AddToLogFileList(fileName, *this);
  }

  std::unique_ptr<LogFilePtr> file;
  try {
    file = std::make_unique<LogFilePtr>(fileName, settings, *this);
  } catch (const std::system_error&) {
    // A signal ended the wait for the file's lock; the process is being ended.
  }
  if (file && file->IsOpen()) {
    impl_->file = std::move(file);
    return;
  }
  impl_->outputMask &= ~kLogToFile;
  if (file) {
    writeAlways("%s: ERROR!!! Can't create file '%s'. Stopping file output\n",
                "LogMsgWriter::setOutputToFile", fileName.c_str());
  }
}

void LogMsgWriter::logCurrentConfiguration() const {
  constexpr char kFunction[] = "LogMsgWriter::logCurrentConfiguration";
  writeImportantInformation("%s: Process %d connected to logger %s.\n", kFunction, impl_->processId,
                            name_.c_str());
  writeAlways("%s: output set to %s, bitmask set to %s.\n", kFunction,
              DescribeOutputs(impl_->outputMask, impl_->fileName).c_str(),
              bitmaskToString(flags_, " ").c_str());
}

LogMsgWriter& ProcessLog() {
  static LogMsgWriter writer(GetFamilyName());
  return writer;
}

}  // namespace qx
