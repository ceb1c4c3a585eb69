// Strict reading of the numbers in init tables and environment variables.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace qx::board {

// Nothing unless the whole text is a number that fits.
template <typename Number, typename... Base>
std::optional<Number> ParseNumber(std::string_view text, Base... base) {
  Number value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base...);
  if (error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

}  // namespace qx::board
