#include "os/xml_text.h"

#include <bit>
#include <charconv>

namespace qx::os {
namespace {

constexpr char32_t kFirstByteStandIn = 0xE000;

struct Character {
  char32_t code = 0;
  std::size_t size = 0;  // 0: the text does not begin with valid UTF-8.
};

// The text must not be empty. The leading one bits of the first byte give the length, so 0xE2
// (1110 0010) announces 3 bytes; a single one bit marks a continuation byte, which cannot begin a
// character.
Character FirstCharacter(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const auto size = static_cast<std::size_t>(std::countl_one(lead));
  if (size == 0) return {lead, 1};
  if (size == 1 || size > 4 || size > text.size()) return {};
  char32_t code = lead & (0x7F >> size);
  for (const char next : text.substr(1, size - 1)) {
    if ((next & 0xC0) != 0x80) return {};
    code = code << 6 | (next & 0x3F);
  }
  // Refuses overlong forms: C0 80 decodes to 0, below the 0x80 where two-byte characters start.
  constexpr char32_t kLowestOfSize[] = {0, 0, 0x80, 0x800, 0x10000};
  return code < kLowestOfSize[size] ? Character{} : Character{code, size};
}

bool IsStandIn(char32_t code) { return (code & ~char32_t{0xFF}) == kFirstByteStandIn; }

bool XmlCanCarry(char32_t code) {
  return (code >= 0x20 && code < 0xD800) || (code >= 0xE000 && code < 0xFFFE) ||
         (code >= 0x10000 && code <= 0x10FFFF);
}

// Tab and line ends need references too, because a parser would turn them into spaces in an
// attribute and fold a carriage return into a newline.
const char* EntityFor(char c) {
  constexpr std::pair<char, const char*> kEntities[] = {
      {'&', "&amp;"}, {'<', "&lt;"},   {'>', "&gt;"},  {'"', "&quot;"},
      {'\t', "&#9;"}, {'\n', "&#10;"}, {'\r', "&#13;"}};
  for (const auto& [character, entity] : kEntities) {
    if (character == c) return entity;
  }
  return nullptr;
}

}  // namespace

std::string EscapeText(std::string_view bytes) {
  std::string text;
  while (!bytes.empty()) {
    const auto [code, size] = FirstCharacter(bytes);
    std::size_t used = 1;
    if (const char* entity = EntityFor(bytes[0])) {
      text += entity;
    } else if (size != 0 && XmlCanCarry(code) && !IsStandIn(code)) {
      text += bytes.substr(0, used = size);
    } else {
      text += "&#xE0" + ToHex(bytes.substr(0, 1)) + ';';
    }
    bytes.remove_prefix(used);
  }
  return text;
}

std::string RestoreBytes(std::string_view parsed) {
  std::string bytes;
  while (!parsed.empty()) {
    const auto [code, size] = FirstCharacter(parsed);
    const bool isStandIn = IsStandIn(code);
    bytes += isStandIn ? static_cast<char>(code - kFirstByteStandIn) : parsed[0];
    parsed.remove_prefix(isStandIn ? size : 1);
  }
  return bytes;
}

std::string ToHex(std::string_view bytes) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string digits(2 * bytes.size(), '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The mask also drops the sign bits that a negative char brings into the shift.
    digits[2 * i] = kDigits[bytes[i] >> 4 & 0xF];
    digits[2 * i + 1] = kDigits[bytes[i] & 0xF];
  }
  return digits;
}

std::optional<std::string> FromHex(std::string_view digits) {
  if (digits.size() % 2 != 0) return std::nullopt;
  std::string bytes(digits.size() / 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char* pair = &digits[2 * i];
    unsigned char byte = 0;
    // Comparing the end pointer refuses pairs such as "4G", where parsing succeeds but stops after
    // one digit.
    if (std::from_chars(pair, pair + 2, byte, 16).ptr != pair + 2) return std::nullopt;
    bytes[i] = static_cast<char>(byte);
  }
  return bytes;
}

}  // namespace qx::os
