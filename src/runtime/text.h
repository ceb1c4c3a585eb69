// Formatting, comparing, splitting and editing of byte strings. Letter case means that of ASCII,
// whatever the application's locale.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// printf into a string of any length. The arguments may point into `out`; returns its new length.
[[gnu::format(printf, 2, 3)]] int sprintf(std::string& out, const char* format, ...);
[[gnu::format(printf, 1, 2)]] std::string sprintfToString(const char* format, ...);
[[gnu::format(printf, 1, 0)]] std::string vsprintfToString(const char* format, va_list arguments);

// Formats into a buffer that the caller keeps and that only grows. The result points into it, and
// is followed by a terminator.
[[gnu::format(printf, 2, 0)]] std::string_view formatGrowingBuffer(std::vector<char>& buffer,
                                                                   const char* format,
                                                                   va_list arguments);

std::string toLowerCase(std::string_view text);
// -1, 0 or 1.
int compareNoCase(std::string_view a, std::string_view b);
bool endsWithNoCase(std::string_view text, std::string_view suffix);

// The pieces between runs of separator characters; none is empty.
std::vector<std::string> split(std::string_view text, std::string_view separators);

// These three return how many of the characters they found.
int replaceChars(std::string& text, std::string_view characters, char replacement);
int RemoveChars(std::string& text, std::string_view characters);
// The log does not escape its messages, so callers hide '"', '>' and '&' in what they pass to it.
int replaceXmlSpecialChars(std::string& text, char replacement);
// A copy with '#' for those three.
std::string makeXmlSafe(std::string_view text);

// Binary digits without leading zeros, in groups of eight from the right. Empty for 0.
std::string bitmaskToString(std::uint32_t mask, std::string_view separator);

// Sorts in byte order and drops duplicates.
void makeUnique(std::vector<std::string>& texts);

}  // namespace qx
