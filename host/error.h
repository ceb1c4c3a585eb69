// The one exception of the host library.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "qx/error_codes.h"

namespace qx::host {

class Error : public std::runtime_error {
 public:
  // `subject` is the path, device or file that the error is about.
  Error(int code, const std::string& subject, const std::string& text);

  int Code() const { return code_; }
  // what() without the subject and the code.
  const std::string& Text() const { return text_; }

 private:
  int code_;
  std::string text_;
};

// The code of this thread's last error, kNoError when none was set.
int LastErrorCode();
// What the driver or the tree said about this thread's last error, if that had `code` and a text.
std::optional<std::string> FindLastErrorText(int code);
// The same, or "Failed without a message".
std::string LastErrorText(int code);

// The warnings that the driver and the tree noted for this thread's calls since they were last
// taken: calls that did their job all the same, such as a load that fell back from a stored value.
std::vector<std::string> TakeWarnings();
// Notes `warnings` for this thread, as if its own calls had: for those of a call made on another.
void AddWarnings(const std::vector<std::string>& warnings);

}  // namespace qx::host
