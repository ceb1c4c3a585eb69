/*
 * Prints numbers plainly or through a printf format, and parses them back, without relying on the
 * format to suit the number. FormattedText takes the format apart, converts the number to what the
 * conversion letter needs and puts in its own length modifier; whatever it cannot serve goes to
 * PlainText. ParseNumber trims first and accepts a text only as a whole.
 */
#include "proptree/values/number_text.h"

#include <charconv>
#include <cstdio>
#include <limits>

#include "proptree/values/value.h"
#include "qx/error_codes.h"

namespace qx::proptree {
namespace {

constexpr auto kNotFound = std::string_view::npos;

template <typename T, typename... Base>
std::string ToChars(T number, Base... base) {
  // The longest results fit: a double takes up to 24 characters, a 64-bit integer 20.
  char buffer[32];
  return {buffer, std::to_chars(buffer, std::end(buffer), number, base...).ptr};
}

template <typename T, typename... Base>
std::optional<T> FromChars(std::string_view text, Base... base) {
  T number{};
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, number, base...);
  // The whole text must be used up, so "12a" fails, and so does an empty text.
  if (result.ec != std::errc{} || result.ptr != end) return std::nullopt;
  return number;
}

template <typename T>
std::string Print(const std::string& format, T number) {
  // The first call only measures. The second may write one more than size(), because the string
  // keeps room for the terminator there.
  const int size = std::snprintf(nullptr, 0, format.c_str(), number);
  std::string text(size > 0 ? size : 0, '\0');
  std::snprintf(text.data(), text.size() + 1, format.c_str(), number);
  return text;
}

// The position of the next '%' that starts a conversion.
std::size_t FindConversion(std::string_view format, std::size_t from) {
  // Stepping by two passes over a "%%" as a unit, so in "%%%d" the conversion is found at 2.
  for (auto at = format.find('%', from); at != kNotFound; at = format.find('%', at + 2)) {
    if (format.substr(at, 2) != "%%") return at;
  }
  return kNotFound;
}

}  // namespace

std::string PlainText(UValue number, ValueType type) {
  if (type == ValueType::kDouble) return ToChars(number.As<double>());
  if (type == ValueType::kPointer) return "0x" + ToChars(number.As<std::uint64_t>(), 16);
  return ToChars(number.As<std::int64_t>());
}

std::string FormattedText(UValue number, ValueType type, std::string_view format) {
  const auto start = FindConversion(format, 0);
  if (start == kNotFound) return PlainText(number, type);
  // In "%5.2lf" `length` is 4 and `letter` is 5. A '*' is in neither set, so it becomes the
  // letter, suits no branch below and ends in the plain text.
  const auto length = format.find_first_not_of("-+ #.0123456789", start + 1);
  const auto letter = format.find_first_not_of("hlLjztI6432", length);
  if (letter == kNotFound || FindConversion(format, letter + 1) != kNotFound) {
    return PlainText(number, type);
  }

  // The length modifier is ours to choose, so no format can read an argument that is not there.
  const auto withLength = [&](const char* modifier) {
    return std::string(format.substr(0, length)).append(modifier).append(format.substr(letter));
  };
  const auto isOneOf = [&](std::string_view letters) {
    return letters.find(format[letter]) != kNotFound;
  };
  // Changes `number` in place, but only on success. After a failure the last line can therefore
  // still print it as its original type. A double 3.7 under "%d" becomes 3.
  const auto convertsTo = [&](ValueType wanted) {
    const ValueType from = type == ValueType::kPointer ? ValueType::kInt64 : type;
    return ConvertNumber(number, from, wanted, Fraction::kDrop) == kNoError;
  };
  if (isOneOf("eEfFgG") && convertsTo(ValueType::kDouble)) {
    return Print(withLength(""), number.As<double>());
  }
  if (isOneOf("di") && convertsTo(ValueType::kInt64)) {
    return Print(withLength("ll"), number.As<long long>());
  }
  if (isOneOf("uoxX") && convertsTo(ValueType::kInt64)) {
    // An int is printed from its low half, so -1 under "%x" gives ffffffff and not sixteen digits.
    return type == ValueType::kInt ? Print(withLength(""), number.As<unsigned>())
                                   : Print(withLength("ll"), number.As<unsigned long long>());
  }
  return PlainText(number, type);
}

std::optional<UValue> ParseNumber(std::string_view text, ValueType type) {
  text = Trimmed(text);
  // from_chars takes no leading plus. "+-5" keeps its plus and is thereby refused.
  if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
  if (type == ValueType::kDouble) {
    const auto real = FromChars<double>(text);
    return real ? std::optional(UValue{*real}) : std::nullopt;
  }
  if (text.starts_with("0x") || text.starts_with("0X")) {
    const auto bits = FromChars<std::uint64_t>(text.substr(2), 16);
    if (!bits) return std::nullopt;
    const bool fitsInt = *bits <= std::numeric_limits<std::uint32_t>::max();
    // For an int, "0xFFFFFFFF" is -1; for a 64-bit property it is 4294967295.
    return fitsInt ? Normalized(UValue{*bits}, type) : UValue{*bits};
  }
  const auto integer = FromChars<std::int64_t>(text);
  return integer ? std::optional(UValue{*integer}) : std::nullopt;
}

std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == kNotFound) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace qx::proptree
