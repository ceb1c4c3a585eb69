#include "runtime/log/log_file_list.h"

#include <tuple>

#include "os/debug_output.h"
#include "os/files.h"
#include "os/xml_text.h"
#include "runtime/paths.h"
#include "runtime/text.h"

namespace qx {

std::string LogFileListPath(const std::string& directory) { return directory + "/files.qxloglist"; }

void CLogFileListParser::OnStartElement(std::string_view element, const XmlAttributes& attributes) {
  if (element == "logfile") {
    if (const auto name = attributes.Find("name")) fileNames_.push_back(os::RestoreBytes(*name));
  } else if (element != "logfiles") {
    os::WriteDebugOutput(
        sprintfToString("CLogFileListParser::OnStartElement: Unrecognized XML tag: %s\n",
                        std::string(element).c_str()));
  }
}

void writeLogFileList(const std::string& directory, std::vector<std::string> paths) {
  for (std::string& path : paths) path = std::string(FileNameOf(path));
  makeUnique(paths);

  std::string text = "<logfiles>\n";
  for (const std::string& name : paths) {
    text += "  <logfile name=\"" + os::EscapeText(name) + "\" />\n";
  }
  text += "</logfiles>";
  std::ignore = os::ReplaceFile(LogFileListPath(directory), text);
}

}  // namespace qx
