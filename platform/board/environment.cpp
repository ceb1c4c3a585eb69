/*
 * Turns the QX_BOARD_... variables into checked settings. Each value is read through a Variable,
 * which keeps the name beside the text so that a refusal can quote both. ReadEnvironment throws at
 * the first bad value, while CaptureMemoryPerBoard runs the same memory parser and falls back to
 * the default. Nothing is cached, so each call sees the environment as it is at that moment.
 */
#include "board/environment.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "board/board_error.h"
#include "board/camera/picture_file.h"
#include "board/parse_number.h"
#include "os/files.h"

namespace qx::board {
namespace {

constexpr int kDefaultMemoryMb = 64;

class Variable {
 public:
  explicit Variable(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) value_ = value;
  }

  const std::string& Value() const { return value_; }

  [[noreturn]] void Reject(const std::string& reason) const {
    throw BoardError(kSdkBadConfiguration, name_ + "=" + value_ + ": " + reason);
  }

 private:
  std::string name_;
  std::string value_;
};

std::vector<Picture> ReadPictures(const Variable& path) {
  if (path.Value().empty()) return {};
  std::error_code error;
  const std::optional<std::string> contents = os::ReadFile(path.Value(), &error);
  if (!contents) path.Reject(error.message());
  try {
    return ParsePictures(*contents);
  } catch (const BoardError& complaint) {
    // Thrown anew so that the message also names the variable and the path. The code becomes
    // kSdkBadConfiguration, whatever the parser's was.
    path.Reject(complaint.what());
  }
}

TBayerMosaicParity ReadMosaic(const Variable& mosaic) {
  constexpr std::pair<std::string_view, TBayerMosaicParity> kNames[] = {
      {"", bmpUndefined}, {"RG", bmpRG}, {"GR", bmpGR}, {"BG", bmpBG}, {"GB", bmpGB}};
  for (const auto& [name, parity] : kNames) {
    if (name == mosaic.Value()) return parity;
  }
  mosaic.Reject("expected RG, GR, BG or GB");
}

double ReadFrameRate(const Variable& variable) {
  if (variable.Value().empty()) return 0;
  // Text that is not a number, such as "25fps", becomes -1 and fails the range test below. NaN
  // fails it too, because its comparisons are all false.
  const double rate = ParseNumber<double>(variable.Value()).value_or(-1);
  if (rate == 0 || (rate >= 0.001 && rate <= 1e6)) return rate;
  variable.Reject("expected 0 or a frame rate from 0.001 to 1000000");
}

Variable MemoryVariable() { return Variable("QX_BOARD_MEMORY_MB"); }

std::optional<int> ParseMemoryMb(const Variable& variable) {
  if (variable.Value().empty()) return kDefaultMemoryMb;
  const std::optional<int> megabytes = ParseNumber<int>(variable.Value());
  // An empty optional compares less than any number, so unreadable text fails the first test just
  // as 7 does.
  return megabytes >= 8 && megabytes <= 432 ? megabytes : std::nullopt;
}

}  // namespace

Environment ReadEnvironment() {
  const Variable memory = MemoryVariable();
  // Only checked here; the size is not part of the result.
  if (!ParseMemoryMb(memory)) memory.Reject("expected a whole number from 8 to 432");
  return {.pictures = ReadPictures(Variable("QX_BOARD_PICTURE")),
          .mosaic = ReadMosaic(Variable("QX_BOARD_MOSAIC")),
          .frameRate = ReadFrameRate(Variable("QX_BOARD_FPS"))};
}

std::uint32_t CaptureMemoryPerBoard() {
  // The shift turns megabytes into bytes: 64 gives 67108864. The limit of 432 keeps the result
  // within 32 bits.
  return static_cast<std::uint32_t>(ParseMemoryMb(MemoryVariable()).value_or(kDefaultMemoryMb))
         << 20;
}

}  // namespace qx::board
