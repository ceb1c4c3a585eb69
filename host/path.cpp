/*
 * Cuts paths and value lists by scanning forward over string views. SplitPath and PathBelow both
 * end a name where FindSeparator says, so a slash inside parentheses splits nothing.
 */
#include "host/path.h"

#include <algorithm>

namespace qx::host {

std::size_t FindSeparator(std::string_view path, char separator) {
  int depth = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == separator && depth == 0) return i;
    if (path[i] == '(') ++depth;
    // An unmatched ')' is ignored, but a '(' that is never closed hides every later separator.
    if (path[i] == ')' && depth > 0) --depth;
  }
  return std::string_view::npos;
}

std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> names;
  while (!path.empty()) {
    const std::string_view name = path.substr(0, FindSeparator(path, '/'));
    if (!name.empty()) names.emplace_back(name);
    path.remove_prefix(std::min(name.size() + 1, path.size()));
  }
  return names;
}

std::optional<std::string_view> PathBelow(std::string_view first, std::string_view path) {
  if (path.substr(0, FindSeparator(path, '/')) != first) return std::nullopt;
  // A path that is just `first` gives an empty rest, not nullopt.
  return path.substr(std::min(first.size() + 1, path.size()));
}

std::vector<std::string> SplitValues(std::string_view text, std::size_t maxCount) {
  std::vector<std::string> parts;
  // With maxCount 2, "a;b;c" gives "a" and "b;c"; an empty text gives one empty part.
  for (auto end = text.find(';'); end != text.npos && parts.size() + 1 < maxCount;
       end = text.find(';')) {
    parts.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  parts.emplace_back(text);
  return parts;
}

}  // namespace qx::host
