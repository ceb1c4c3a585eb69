#include "imageproc/steps/lut/lut_import.h"

#include <fstream>
#include <string>
#include <vector>

#include "imageproc/steps/lut/lut_entries.h"
#include "runtime/error_report.h"
#include "runtime/text.h"

namespace qx {
namespace {

using namespace lut_entry;

constexpr char kFileImport[] = "qx::CImageProcFuncLUT::FileImport";
constexpr char kExtension[] = ".csv";

using Columns = std::vector<std::vector<std::string>>;

int ReadColumns(const std::string& fileName, int maxRows, Columns& columns,
                const LogMsgWriter& log) {
  std::ifstream file(fileName);
  std::string line;
  while (std::ssize(columns.front()) < maxRows && std::getline(file, line)) {
    if (line.ends_with('\r')) line.pop_back();
    std::vector<std::string> pieces = split(line, ",;");
    if (pieces.empty()) continue;
    if (pieces.size() < columns.size()) {
      log.writeError(
          "%s: ERROR while importing LUT file: Strange line in file detected: %s(not enough "
          "data)\n",
          kFileImport, line.c_str());
      return kErrInvalidFileContent;
    }
    for (std::size_t c = 0; c < columns.size(); ++c) columns[c].push_back(std::move(pieces[c]));
  }
  if (!file.is_open() || file.bad()) {  // a folder opens, but cannot be read
    log.writeError("%s: ERROR! Failed to open file %s.\n", kFileImport, fileName.c_str());
    return kErrFileNotFound;
  }
  return kNoError;
}

int Import(CComponentRef lut, const LogMsgWriter& log) {
  const CComponentRef mode = lut.Parent().Parent().EntryAt(lut_operations_entry::kMode);
  const bool pairs = mode.ReadAs<LutMode>() == LutMode::kInterpolated;
  if (!pairs && mode.ReadAs<LutMode>() != LutMode::kDirect) {
    log.writeError("%s: ERROR! LUT mode %s does not support file imports.\n", kFileImport,
                   mode.ReadStringFormatted().c_str());
    return kErrExecutionFailed;
  }
  const std::string fileName = lut.EntryAt(kFileName).ReadString();
  if (fileName.empty()) {
    log.writeError("%s: ERROR! Not input file name specified.\n", kFileImport);
    return kErrBadParameter;
  }
  // A file of another type is still read, and its other faults come first.
  const bool isCsv = endsWithNoCase(fileName, kExtension);
  if (!isCsv) {
    log.writeError("%s: ERROR! Invalid file type. Supported file extensions: %s.\n", kFileImport,
                   kExtension);
  }
  Columns columns(pairs ? 2 : 1);
  const int maxRows =
      pairs ? lut.EntryAt(kValueCount).ReadInt(kMaxValue) : lut.EntryAt(kDirectValues).ValueCount();
  if (const int result = ReadColumns(fileName, maxRows, columns, log)) return result;
  if (!isCsv) return kErrBadParameter;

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
  return LoggingFailure(log, kFileImport, "%s: ERROR while importing LUT file(exception: %s(%d))\n",
                        [&] { return Import(lut, log); });
}

}  // namespace qx
