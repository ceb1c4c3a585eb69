// The ways in which an error ends: in the log, as the host's last error, and as a result code.
// `function` is the qualified name that the message carries.
#pragma once

#include <exception>
#include <source_location>
#include <string>
#include <type_traits>

#include "runtime/exceptions.h"
#include "runtime/log/log_writer.h"

namespace qx {

// Records code and text for the host, and returns the code.
int SetLastError(int code, const std::string& text);

// These also log the text, with the function and the caller's source line.
int ReportError(const LogMsgWriter& log, const char* function, int code, const std::string& text,
                std::source_location where = std::source_location::current());
int ReportWarning(const LogMsgWriter& log, const char* function, int code, const std::string& text,
                  std::source_location where = std::source_location::current());

// Logs a warning about a call that does its job all the same, and notes it for the host, which
// may show it once the call returns.
void NoteWarning(const LogMsgWriter& log, const char* function, const std::string& text);
// Does so for each value that the calling thread's last load, of what is stored under `stored`,
// left out.
void WarnOfLoadOmissions(const LogMsgWriter& log, const char* function, const std::string& stored);

// The result of `body`; 0 if it has none.
template <typename Body>
auto ResultOf(const Body& body) {
  if constexpr (std::is_void_v<decltype(body())>) {
    body();
    return int{kNoError};
  } else {
    return body();
  }
}

// Runs the body of a published method. An exception goes to ReportError and becomes its code.
template <typename Body>
int ReportingErrors(const LogMsgWriter& log, const char* function, const Body& body,
                    std::source_location where = std::source_location::current()) {
  try {
    return ResultOf(body);
  } catch (const Eqx& error) {
    return ReportError(log, function, error.getErrorCode(), error.getErrorString(), where);
  }
}

// Wordings for LogFailure. Each takes the function, the exception's text and its code.
inline constexpr char kFailedWording[] = "%s failed (exception: %s(%d))\n";
inline constexpr char kExceptionWording[] = "%s: Exception %s(%d)\n";
inline constexpr char kExceptionColonWording[] = "%s: Exception: %s(%d)\n";
inline constexpr char kErrorWording[] = "%s: ERROR!!! %s(%d)\n";

// Only logs the exception, and returns its code (see ErrorCodeOf).
int LogFailure(const LogMsgWriter& log, const char* function, const std::exception& error,
               const char* wording = kFailedWording);

// Runs the body of a change handler or the like. An exception goes to LogFailure.
template <typename Body>
int LoggingFailure(const LogMsgWriter& log, const char* function, const char* wording,
                   const Body& body) {
  try {
    return ResultOf(body);
  } catch (const Eqx& error) {
    return LogFailure(log, function, error, wording);
  }
}

template <typename Body>
int LoggingFailure(const LogMsgWriter& log, const char* function, const Body& body) {
  return LoggingFailure(log, function, kFailedWording, body);
}

// Logs the exception as LogFailure does and hands its text to the host with `code`, which the
// caller returns in the exception's place. Returns `code`.
int ReportFailure(const LogMsgWriter& log, const char* function, const std::exception& error,
                  const char* wording, int code);

// Runs the body of an operation that ends in a code of its own when it fails, such as a request's
// preparation: an exception goes to ReportFailure with `code`.
template <typename Body>
int ReportingFailure(const LogMsgWriter& log, const char* function, const char* wording, int code,
                     const Body& body) {
  try {
    return ResultOf(body);
  } catch (const Eqx& error) {
    return ReportFailure(log, function, error, wording, code);
  }
}

// The same, where the exception's own code is the result.
template <typename Body>
int ReportingFailure(const LogMsgWriter& log, const char* function, const char* wording,
                     const Body& body) {
  try {
    return ResultOf(body);
  } catch (const Eqx& error) {
    return ReportFailure(log, function, error, wording, ErrorCodeOf(error));
  }
}

}  // namespace qx
