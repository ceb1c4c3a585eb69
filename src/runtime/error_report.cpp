#include "runtime/error_report.h"

#include "qx/prop_handling.h"
#include "runtime/property/component_ref.h"
#include "runtime/text.h"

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

void NoteWarning(const LogMsgWriter& log, const char* function, const std::string& text) {
  log.writeWarning("%s: WARNING!!! %s.\n", function, makeXmlSafe(text).c_str());
  qxPropAddWarning(text.c_str());
}

void WarnOfLoadOmissions(const LogMsgWriter& log, const char* function, const std::string& stored) {
  for (const auto& [path, reason] : LastLoadOmissions()) {
    NoteWarning(log, function,
                "'" + stored + "' was loaded without its value of " + path +
                    ", which stays as it was: " + reason);
  }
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
