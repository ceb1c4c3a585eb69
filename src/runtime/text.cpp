/*
 * Works on byte strings: formats, compares, splits and edits them. The printf family runs through
 * formatGrowingBuffer, the one place that calls vsnprintf, and differs in who keeps the buffer and
 * the result. The functions that ignore case share one ASCII fold, and those that replace or
 * remove characters share one membership test. Nothing is remembered between calls.
 */
#include "runtime/text.h"

#include <algorithm>
#include <bit>
#include <cstdio>

namespace qx {
namespace {

constexpr std::size_t kFirstBufferSize = 256;

unsigned char ToLower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

bool IsOneOf(char c, std::string_view characters) {
  return characters.find(c) != std::string_view::npos;
}

}  // namespace

int sprintf(std::string& out, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // The text is built apart from `out` and assigned at the end, so an argument that points into
  // `out` is still intact while it is read.
  out = vsprintfToString(format, arguments);
  va_end(arguments);
  return static_cast<int>(out.size());
}

std::string sprintfToString(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = vsprintfToString(format, arguments);
  va_end(arguments);
  return text;
}

std::string vsprintfToString(const char* format, va_list arguments) {
  std::vector<char> buffer;
  return std::string(formatGrowingBuffer(buffer, format, arguments));
}

std::string_view formatGrowingBuffer(std::vector<char>& buffer, const char* format,
                                     va_list arguments) {
  if (buffer.empty()) buffer.resize(kFirstBufferSize);
  for (;;) {
    va_list attempt;
    // vsnprintf uses up the list it gets, and a second attempt needs it from the start.
    va_copy(attempt, arguments);
    const int result = std::vsnprintf(buffer.data(), buffer.size(), format, attempt);
    va_end(attempt);
    if (result < 0) return "";  // An encoding error, which no larger buffer would cure.

    const auto length = static_cast<std::size_t>(result);
    // The result leaves out the terminator, so equality means a cut text: 256 characters need 257
    // bytes, and the buffer grows to 512 for the next attempt.
    if (length < buffer.size()) return {buffer.data(), length};
    buffer.resize(std::bit_ceil(length + 1));
  }
}

std::string toLowerCase(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(), ToLower);
  return lower;
}

int compareNoCase(std::string_view a, std::string_view b) {
  const auto order = std::lexicographical_compare_three_way(
      a.begin(), a.end(), b.begin(), b.end(),
      [](char x, char y) { return ToLower(x) <=> ToLower(y); });
  return (order > 0) - (order < 0);
}

bool endsWithNoCase(std::string_view text, std::string_view suffix) {
  // The sizes are compared first, as the subtraction would wrap for a longer suffix.
  return text.size() >= suffix.size() &&
         compareNoCase(text.substr(text.size() - suffix.size()), suffix) == 0;
}

std::vector<std::string> split(std::string_view text, std::string_view separators) {
  std::vector<std::string> pieces;
  std::size_t start = text.find_first_not_of(separators);
  while (start != std::string_view::npos) {
    // For the last piece `end` is npos: substr() cuts the count to what is left, and the next
    // search finds nothing. ",a,,b" split at "," gives "a" from 1 and "b" from 4.
    const std::size_t end = text.find_first_of(separators, start);
    pieces.emplace_back(text.substr(start, end - start));
    start = text.find_first_not_of(separators, end);
  }
  return pieces;
}

int replaceChars(std::string& text, std::string_view characters, char replacement) {
  int count = 0;
  for (char& c : text) {
    if (!IsOneOf(c, characters)) continue;
    c = replacement;
    ++count;
  }
  return count;
}

int RemoveChars(std::string& text, std::string_view characters) {
  return static_cast<int>(std::erase_if(text, [=](char c) { return IsOneOf(c, characters); }));
}

int replaceXmlSpecialChars(std::string& text, char replacement) {
  return replaceChars(text, "\">&", replacement);
}

std::string makeXmlSafe(std::string_view text) {
  std::string safe(text);
  replaceXmlSpecialChars(safe, '#');
  return safe;
}

std::string bitmaskToString(std::uint32_t mask, std::string_view separator) {
  constexpr int kGroupSize = 8;
  std::string digits;
  // The width of 0 is 0, so the loop is skipped. 257 has width 9: bit 8 writes '1' and a
  // separator, then eight digits follow, and `bit > 0` prevents a separator at the end.
  for (int bit = static_cast<int>(std::bit_width(mask)) - 1; bit >= 0; --bit) {
    digits += (mask >> bit) & 1 ? '1' : '0';
    if (bit > 0 && bit % kGroupSize == 0) digits += separator;
  }
  return digits;
}

void makeUnique(std::vector<std::string>& texts) {
  std::ranges::sort(texts);
  // std::unique drops only adjacent equals, hence the sort before it.
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
}

}  // namespace qx
