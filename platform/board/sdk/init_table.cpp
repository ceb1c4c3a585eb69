/*
 * Turns the text commands of an init table into an InitTable. Parse passes each line to Interpret,
 * which splits it into words, accepts either a log device or a known command with the right number
 * of integers, and stores the line. Only the log device, board index and frame buffer size are
 * extracted; other commands are checked and kept as text. Parse checks the first and last line
 * once all have been read.
 */
#include "board/sdk/init_table.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "board/board_error.h"
#include "board/parse_number.h"

namespace qx::board {
namespace {

constexpr std::string_view kSection = "[OKRAN]";
constexpr std::string_view kLastCommand = "InitBoard";

// The commands whose arguments are numbers, and how many they take.
constexpr std::pair<std::string_view, std::size_t> kCommands[] = {
    {kSection, 0},         {"SelBoard", 1},        {"AllocFrameBuffer", 1}, {"ReloadFPGA", 1},
    {"SetInputBuffer", 2}, {"SetOutputBuffer", 2}, {kLastCommand, 0},
};

std::vector<std::string_view> SplitWords(std::string_view line) {
  std::vector<std::string_view> words;
  while (!line.empty()) {
    // Spaces and quotes both separate words, and empty pieces are dropped, so SelBoard "2" gives
    // SelBoard and 2. At the last word nothing is found, and min takes the rest of the line.
    const std::size_t length = std::min(line.find_first_of(" \""), line.size());
    if (length > 0) words.push_back(line.substr(0, length));
    line.remove_prefix(std::min(length + 1, line.size()));
  }
  return words;
}

// Written as "0x%p", to which the C library may add a prefix or a word of its own.
std::optional<std::uintptr_t> ParseAddress(std::string_view text) {
  while (text.starts_with("0x")) text.remove_prefix(2);
  // All prefixes are gone by now: 0x0x1f is read as 31, and 0x(nil) as a null pointer.
  return text == "(nil)" ? 0 : ParseNumber<std::uintptr_t>(text, 16);
}

std::optional<LogDevice> ParseLogDevice(const std::vector<std::string_view>& words) {
  // An empty result is not yet an error. Interpret then tries the line as a numeric command, which
  // also fails for SetLogDevice, and throws.
  if (words.size() != 4 || words[0] != "SetLogDevice" || words[1] != "CALLBACK") return {};
  const auto callback = ParseAddress(words[2]);
  const auto context = ParseAddress(words[3]);
  if (!callback || !context) return {};
  // The text carries raw addresses, so they mean something only in the process that wrote them.
  return LogDevice{reinterpret_cast<SdkLogCallback*>(*callback), reinterpret_cast<void*>(*context)};
}

bool IsNumericCommand(const std::vector<std::string_view>& words) {
  // The empty test must come first, as the rest uses words[0]. Name and argument count are matched
  // as a pair, so SetInputBuffer with one number is refused like an unknown name.
  return !words.empty() && std::ranges::count(kCommands, std::pair(words[0], words.size() - 1)) &&
         std::all_of(words.begin() + 1, words.end(),
                     [](std::string_view word) { return ParseNumber<int>(word).has_value(); });
}

}  // namespace

InitTable InitTable::Parse(const char* const* lines) {
  InitTable table;
  for (; lines && *lines; ++lines) table.Interpret(*lines);
  // A null or empty table ends up here without lines. The raw text is compared, so a section line
  // with a trailing space passes Interpret but is refused here.
  if (table.lines.empty() || table.lines.front() != kSection ||
      table.lines.back() != kLastCommand) {
    throw BoardError(kSdkBadConfiguration,
                     "the init table must start with [OKRAN] and end with InitBoard");
  }
  return table;
}

void InitTable::Interpret(std::string_view line) {
  const std::vector<std::string_view> words = SplitWords(line);
  if (const std::optional<LogDevice> device = ParseLogDevice(words)) {
    logDevice = *device;
  } else if (!IsNumericCommand(words)) {
    throw BoardError(kSdkBadConfiguration, "bad command: " + std::string(line));
  } else if (words[0] == "SelBoard") {
    // IsNumericCommand has already parsed the word, so the optional holds a value. If the command
    // is repeated, the last one wins.
    boardIndex = *ParseNumber<int>(words[1]);
  } else if (words[0] == "AllocFrameBuffer") {
    // A size from 2 GiB on arrives as a negative int.
    frameBufferSize = static_cast<std::uint32_t>(*ParseNumber<int>(words[1]));
  }
  lines.emplace_back(line);
}

}  // namespace qx::board
