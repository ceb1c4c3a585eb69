// Any bytes as XML text, and back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qx::os {

// For element text and attribute values alike. A byte that XML cannot carry (a control character,
// or one that is no part of valid UTF-8) becomes the private-use character U+E000 plus the byte.
std::string EscapeText(std::string_view bytes);

// Undoes the part of EscapeText that an XML parser does not.
std::string RestoreBytes(std::string_view parsed);

std::string ToHex(std::string_view bytes);
std::optional<std::string> FromHex(std::string_view digits);

}  // namespace qx::os
