// The form in which a board records a call, "SetGain(1, 2048)", and what its record keeps of one.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>

#include "qx/board_sdk.h"

namespace qx::board {

// Numbers, enumerators and truth values are decimal, texts are bare, a list stands in braces.
template <typename Value>
std::string ArgumentText(const Value& value) {
  if constexpr (std::is_convertible_v<Value, std::string_view>) {
    return std::string(value);
  } else if constexpr (std::ranges::range<Value>) {
    std::string text = "{";
    for (const auto& item : value) text.append(text.size() > 1 ? ", " : "") += ArgumentText(item);
    return text + "}";
  } else if constexpr (std::is_floating_point_v<Value>) {
    char digits[32];
    return {digits, std::to_chars(digits, std::end(digits), value).ptr};
  } else {
    return std::to_string(static_cast<long long>(value));
  }
}

// Also for a test's expectations: CallText("SetOffset", 0x8001, 0xF808).
template <typename... Arguments>
std::string CallText(std::string_view operation, const Arguments&... arguments) {
  std::string text = std::string(operation) + "(";
  [[maybe_unused]] const char* separator = "";
  ((text.append(separator) += ArgumentText(arguments), separator = ", "), ...);
  return text + ")";
}

// What a wait for a snap or an abort did on the queue.
struct SnapEffect {
  std::optional<int> result;  // a wait's, and `info` as it left it
  SdkSnapInfo info{};
  std::uint64_t snapsGiven =
      0;  // so many snaps the board had been given, ever, when it took effect
};

// A call as the record keeps it: its text, and what it did where it is a wait or an abort.
struct RecordedCall {
  std::string text;
  std::optional<SnapEffect> effect;
};

}  // namespace qx::board
