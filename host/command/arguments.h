// The command line of qxhost.
#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qx::host {

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Step {
  enum Kind { kSet, kGet, kDescribe, kCall, kGrab };

  friend bool operator==(const Step&, const Step&) = default;

  Kind kind = kGet;
  std::string path;                  // For kGrab the file name, or empty.
  std::optional<std::string> value;  // What follows the '='.
  int frameCount = 0;
};

struct Arguments {
  bool help = false;
  bool list = false;
  std::string serial;
  std::vector<Step> steps;
};

// `words` is the command line without the program's name. Throws UsageError.
Arguments ParseArguments(std::span<const std::string> words);

std::string_view HelpText();

}  // namespace qx::host
