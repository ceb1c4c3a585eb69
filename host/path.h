// Taking paths and lists of values apart.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx::host {

// The position of the first `separator` outside parentheses, which may nest, or npos. Names such as
// "GP-OUT0(J1.19/J2.11)" need this.
std::size_t FindSeparator(std::string_view path, char separator);

// The names in a path. Empty ones are dropped.
std::vector<std::string> SplitPath(std::string_view path);

// The rest of a path that starts with the name `first`.
std::optional<std::string_view> PathBelow(std::string_view first, std::string_view path);

// The parts of a text between semicolons. The last of `maxCount` parts takes the rest.
std::vector<std::string> SplitValues(std::string_view text,
                                     std::size_t maxCount = std::string_view::npos);

}  // namespace qx::host
