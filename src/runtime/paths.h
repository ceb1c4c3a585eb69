// The driver's places on disk, and the listing of files. Nothing here creates a folder or keeps
// state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qx {

// The registry's machine-wide "Common Documents" value with its %VARIABLES% expanded; without one,
// the folder "documents" in QX_HOME.
std::string getCommonDocumentsPath();

// The data directory below it, and the two folders in the data directory.
std::string getDataPath();
std::string getLogPath();
std::string getCameraFilesPath();

// The part after the last slash or backslash.
std::string_view FileNameOf(std::string_view path);

// The sorted names, without the folder, of its entries that match the pattern. In the pattern '*'
// and '?' are wildcards and letter case is ignored; the folder is taken literally.
std::vector<std::string> ListFiles(const std::string& folder, std::string_view pattern);

}  // namespace qx
