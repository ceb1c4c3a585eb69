// Numbers as text and back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "qx/handles.h"

namespace qx::proptree {

// The shortest text that parses to exactly the same number.
std::string PlainText(UValue number, ValueType type);

// Shows a number by a printf format with one conversion, which need not suit the number's type.
// Any other format gives the plain text.
std::string FormattedText(UValue number, ValueType type, std::string_view format);

// Decimal, or hexadecimal after "0x". An integer that is too large for an int still parses, as the
// 64-bit number it is, unless it is hexadecimal and fits the int's bits.
std::optional<UValue> ParseNumber(std::string_view text, ValueType type);

std::string_view Trimmed(std::string_view text);

}  // namespace qx::proptree
