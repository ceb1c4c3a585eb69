#include "host/error.h"

#include "qx/prop_handling.h"

namespace qx::host {

namespace {

// The driver ends many of its texts with the code in parentheses, which the message gives anyway.
std::string WithoutCode(std::string text, int code) {
  const std::string suffix = "(" + std::to_string(code) + ")";
  if (text.ends_with(suffix) && text.size() > suffix.size()) {
    text.resize(text.size() - suffix.size());
    while (text.ends_with(' ')) text.pop_back();
  }
  return text;
}

}  // namespace

Error::Error(int code, const std::string& subject, const std::string& text)
    : std::runtime_error(subject + ": " + WithoutCode(text, code) + " (code " +
                         std::to_string(code) + ")"),
      code_(code),
      text_(WithoutCode(text, code)) {}

int LastErrorCode() {
  int code = kNoError;
  std::size_t size = 0;
  qxPropGetLastError(&code, nullptr, &size);
  return code;
}

std::optional<std::string> FindLastErrorText(int code) {
  int lastCode = kNoError;
  std::size_t size = 0;
  qxPropGetLastError(&lastCode, nullptr, &size);
  if (lastCode != code || size <= 1) return std::nullopt;
  std::string text(size, '\0');
  qxPropGetLastError(&lastCode, text.data(), &size);
  text.pop_back();
  return text;
}

std::string LastErrorText(int code) {
  return FindLastErrorText(code).value_or("Failed without a message");
}

std::vector<std::string> TakeWarnings() {
  std::size_t size = 0;
  if (qxPropTakeWarnings(nullptr, &size) != kNoError || size <= 1) return {};
  std::string lines(size, '\0');
  if (qxPropTakeWarnings(lines.data(), &size) != kNoError) return {};
  lines.resize(size - 1);
  std::vector<std::string> warnings;
  for (std::size_t start = 0; start < lines.size();) {
    const std::size_t end = lines.find('\n', start);
    warnings.push_back(lines.substr(start, end - start));
    start = end == std::string::npos ? lines.size() : end + 1;
  }
  return warnings;
}

void AddWarnings(const std::vector<std::string>& warnings) {
  for (const std::string& warning : warnings) qxPropAddWarning(warning.c_str());
}

}  // namespace qx::host
