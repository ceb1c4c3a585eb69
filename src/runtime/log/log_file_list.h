// The list of fragment files, "files.qxloglist" in the log directory, from which a viewer learns
// which files to merge. It is read and written under the log's output lock.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/xml_parser.h"

namespace qx {

std::string LogFileListPath(const std::string& directory);

class CLogFileListParser : public CExpatImpl {
 public:
  const std::vector<std::string>& FileNames() const { return fileNames_; }

 private:
  void OnStartElement(std::string_view element, const XmlAttributes& attributes) override;

  std::vector<std::string> fileNames_;
};

// Lists the file names of the paths, sorted and each once, escaped as XML text: a file name may
// hold any character. A list that cannot be written stays as it was.
void writeLogFileList(const std::string& directory, std::vector<std::string> paths);

}  // namespace qx
