#include "runtime/log/debug_file_parser.h"

#include <cstdlib>

#include "os/debug_output.h"
#include "runtime/text.h"

namespace qx {
namespace {

// The last character is bit 0, and anything but '1' is a zero. Positions wrap after 32.
std::uint32_t ParseDigitMask(std::string_view digits) {
  std::uint32_t mask = 0;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    if (digits[digits.size() - 1 - k] == '1') mask |= 1u << (k % 32);
  }
  return mask;
}

LogFileFormat ParseFormat(std::string_view text) {
  if (compareNoCase(text, "text") == 0) return LogFileFormat::kText;
  if (compareNoCase(text, "qxlog") == 0) return LogFileFormat::kFragment;
  return LogFileFormat::kXml;
}

bool IsNonZero(std::string_view number) {
  return std::strtol(std::string(number).c_str(), nullptr, 10) != 0;
}

}  // namespace

void CDebugFileParser::OnStartElement(std::string_view element, const XmlAttributes& attributes) {
  if (element == "DebugWriter") {
    ReadEntry(attributes);
  } else if (element != "DebugWriterList") {
    // Not through a writer: they are only just being configured.
    os::WriteDebugOutput(
        sprintfToString("CDebugFileParser::OnStartElement: Unrecognized XML tag: %s\n",
                        std::string(element).c_str()));
  }
}

void CDebugFileParser::ReadEntry(const XmlAttributes& attributes) {
  const LogFileFormat format = ParseFormat(attributes.Find("fileFormat").value_or(""));
  const auto outputFile = attributes.Find("outputfile");
  if (outputFile && format == LogFileFormat::kFragment) fragmentFiles_.emplace_back(*outputFile);

  const auto name = attributes.Find("name");
  if (!name || wantedName_.empty() || compareNoCase(*name, wantedName_) != 0) return;
  found_ = true;

  const auto flags = attributes.Find("flags");
  if (!flags) return;
  settings_.flags = ParseDigitMask(*flags);
  const auto outputMask = attributes.Find("outputmask");
  settings_.outputMask = outputMask ? ParseDigitMask(*outputMask) : kLogToDebugger;
  if (outputFile) {
    settings_.outputFile = *outputFile;
  } else {
    settings_.outputMask &= ~kLogToFile;
  }
  settings_.clearFile = IsNonZero(attributes.Find("clearFile").value_or("1"));
  settings_.fileFormat = format;
  if (const auto stylesheet = attributes.Find("stylesheet")) settings_.stylesheet = *stylesheet;
}

}  // namespace qx
