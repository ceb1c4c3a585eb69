#include "runtime/error_report.h"

#include "qx/prop_handling.h"

namespace qx {
namespace {

constexpr char kReportFormat[] = "%s(%d): %s.\n";

}  // namespace

int SetLastError(int code, const std::string& text) {
  qxPropSetLastError(code, text.c_str());
  return code;
}

int ReportError(const LogMsgWriter& log, const char* function, int code, const std::string& text,
                std::source_location where) {
  log.writeError(kReportFormat, function, static_cast<int>(where.line()), text.c_str());
  return SetLastError(code, text);
}

int ReportWarning(const LogMsgWriter& log, const char* function, int code, const std::string& text,
                  std::source_location where) {
  log.writeWarning(kReportFormat, function, static_cast<int>(where.line()), text.c_str());
  return SetLastError(code, text);
}

int LogFailure(const LogMsgWriter& log, const char* function, const std::exception& error,
               const char* wording) {
  const int code = ErrorCodeOf(error);
  log.writeError(wording, function, error.what(), code);
  return code;
}

int ReportFailure(const LogMsgWriter& log, const char* function, const std::exception& error,
                  const char* wording, int code) {
  LogFailure(log, function, error, wording);
  return SetLastError(code, error.what());
}

}  // namespace qx
