// Reads one writer's configuration from the debug-flags file:
//
//   <DebugWriterList>
//     <DebugWriter name="qxOKRAN" flags="1110" outputmask="100" outputfile="STDLOGDIR/driver"
//                  fileFormat="text" clearFile="0"/>
//   </DebugWriterList>
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/xml_parser.h"

namespace qx {

// The bits of an output mask.
enum LogOutput : std::uint32_t {
  kLogToStandardOutput = 1,
  kLogToDebugger = 2,
  kLogToFile = 4,
};

enum class LogFileFormat {
  kXml,
  kText,
  kFragment,  // the entries of an XML file, without its frame
};

struct WriterSettings {
  std::string outputFile;
  std::string stylesheet = "Qalvex_dadurirLogFile.xsl";
  LogFileFormat fileFormat = LogFileFormat::kXml;
  std::uint32_t flags = 0;
  std::uint32_t outputMask = 0;
  bool clearFile = false;
};

class CDebugFileParser : public CExpatImpl {
 public:
  explicit CDebugFileParser(std::string_view wantedName) : wantedName_(wantedName) {}

  bool Found() const { return found_; }
  // Without an entry that has "flags", these silence the writer.
  const WriterSettings& Settings() const { return settings_; }
  // The output files of all entries in fragment format, whichever writer they belong to.
  const std::vector<std::string>& FragmentFiles() const { return fragmentFiles_; }

 private:
  void OnStartElement(std::string_view element, const XmlAttributes& attributes) override;
  void ReadEntry(const XmlAttributes& attributes);

  std::string wantedName_;
  bool found_ = false;
  WriterSettings settings_;
  std::vector<std::string> fragmentFiles_;
};

}  // namespace qx
