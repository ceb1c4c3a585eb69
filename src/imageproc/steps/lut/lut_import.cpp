#include "imageproc/steps/lut/lut_import.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imageproc/steps/lut/lut_entries.h"
#include "os/files.h"
#include "runtime/error_report.h"
#include "runtime/text.h"

namespace qx {
namespace {

using namespace lut_entry;

constexpr char kFileImport[] = "qx::CImageProcFuncLUT::FileImport";
constexpr char kExtension[] = ".csv";
// Far more than the longest table needs; a larger file is refused as one that cannot be read.
constexpr std::uintmax_t kLargestFile = std::uintmax_t{64} << 20;

using Columns = std::vector<std::vector<std::string>>;

// The refusals' wordings. Each takes the function and at most one text.
constexpr char kModeRefused[] = "%s: ERROR! LUT mode %s does not support file imports.\n";
constexpr char kNoFileName[] = "%s: ERROR! Not input file name specified.\n";
constexpr char kWrongType[] = "%s: ERROR! Invalid file type. Supported file extensions: %s.\n";
constexpr char kCannotOpen[] = "%s: ERROR! Failed to open file %s.\n";
constexpr char kStrangeLine[] =
    "%s: ERROR while importing LUT file: Strange line in file detected: %s(not enough data)\n";

// Logs a refusal, and returns what it says for the host: its words after the function's, without
// the closing full stop.
std::string LogRefusal(const LogMsgWriter& log, const char* wording, const std::string& text = {}) {
  const std::string message = sprintfToString(wording, kFileImport, text.c_str());
  log.writeError("%s", message.c_str());
  std::string_view reason = message;
  for (const std::string_view marker : {"ERROR! ", "LUT file: "}) {
    if (const std::size_t at = reason.find(marker); at != std::string_view::npos) {
      reason.remove_prefix(at + marker.size());
      break;
    }
  }
  while (reason.ends_with('\n') || reason.ends_with('.')) reason.remove_suffix(1);
  return std::string(reason);
}

int Refuse(const LogMsgWriter& log, int code, const char* wording, const std::string& text = {}) {
  return SetLastError(code, LogRefusal(log, wording, text));
}

// The next line of `text`, without its line end, or nothing at the end of the text.
std::optional<std::string_view> NextLine(std::string_view& text) {
  if (text.empty()) return std::nullopt;
  const std::size_t end = std::min(text.find('\n'), text.size());
  std::string_view line = text.substr(0, end);
  text.remove_prefix(std::min(end + 1, text.size()));
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// Only a plain file is read: a FIFO would block the open, a device might never end.
int ReadColumns(const std::string& fileName, int maxRows, Columns& columns,
                const LogMsgWriter& log) {
  std::error_code error;
  const std::optional<std::string> content = os::ReadPlainFile(fileName, &error, kLargestFile);
  if (!content) {
    const std::string reason =
        error == std::errc::not_supported ? "it is not a plain file" : error.message();
    return Refuse(log, kErrFileNotFound, kCannotOpen,
                  fileName + ": " + reason + "; set FileName to a .csv file that can be read");
  }
  std::string_view text = *content;
  while (std::ssize(columns.front()) < maxRows) {
    const std::optional<std::string_view> line = NextLine(text);
    if (!line) break;
    std::vector<std::string> pieces = split(*line, ",;");
    if (pieces.empty()) continue;
    if (pieces.size() < columns.size()) {
      return Refuse(log, kErrInvalidFileContent, kStrangeLine, std::string(*line));
    }
    for (std::size_t c = 0; c < columns.size(); ++c) columns[c].push_back(std::move(pieces[c]));
  }
  return kNoError;
}

int Import(CComponentRef lut, const LogMsgWriter& log) {
  const CComponentRef mode = lut.Parent().Parent().EntryAt(lut_operations_entry::kMode);
  const bool pairs = mode.ReadAs<LutMode>() == LutMode::kInterpolated;
  if (!pairs && mode.ReadAs<LutMode>() != LutMode::kDirect) {
    return Refuse(log, kErrExecutionFailed, kModeRefused, mode.ReadStringFormatted());
  }
  const std::string fileName = lut.EntryAt(kFileName).ReadString();
  if (fileName.empty()) return Refuse(log, kErrBadParameter, kNoFileName);
  // A file of another type is still read, and its other faults come first.
  const bool isCsv = endsWithNoCase(fileName, kExtension);
  const std::string wrongType = isCsv ? "" : LogRefusal(log, kWrongType, kExtension);
  Columns columns(pairs ? 2 : 1);
  const int maxRows =
      pairs ? lut.EntryAt(kValueCount).ReadInt(kMaxValue) : lut.EntryAt(kDirectValues).ValueCount();
  if (const int result = ReadColumns(fileName, maxRows, columns, log)) return result;
  if (!isCsv) return SetLastError(kErrBadParameter, wrongType);

  if (pairs) {
    lut.EntryAt(kValueCount).WriteInt(static_cast<int>(columns[0].size()));
    lut.EntryAt(kInputValues).WriteAllStrings(columns[0]);
    lut.EntryAt(kOutputValues).WriteAllStrings(columns[1]);
  } else {
    lut.EntryAt(kDirectValues).WriteAllStrings(columns[0]);
  }
  return kNoError;
}

}  // namespace

int ImportLutFile(CComponentRef lut, const LogMsgWriter& log) {
  return ReportingFailure(log, kFileImport,
                          "%s: ERROR while importing LUT file(exception: %s(%d))\n",
                          [&] { return Import(lut, log); });
}

}  // namespace qx
