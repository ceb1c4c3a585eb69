#include "runtime/paths.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>

#include "os/files.h"
#include "os/registry.h"
#include "runtime/system_info.h"

namespace qx {
namespace {

constexpr char kShellFoldersKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// Replaces each %NAME% of a variable that exists, and leaves everything else as it is.
std::string ExpandVariables(std::string text) {
  std::size_t open = text.find('%');
  while (open != std::string::npos) {
    const std::size_t close = text.find('%', open + 1);
    if (close == std::string::npos) break;
    std::string value;
    if (GetEnvironmentVariableString(text.substr(open + 1, close - open - 1), &value)) {
      text.replace(open, close - open + 1, value);
      open = text.find('%', open + value.size());
    } else {
      open = close;
    }
  }
  return text;
}

// Takes their meaning from the characters that only fnmatch treats as special.
std::string ToGlob(std::string_view pattern) {
  std::string glob;
  for (const char c : pattern) {
    if (c == '[' || c == '\\') glob += '\\';
    glob += c;
  }
  return glob;
}

}  // namespace

std::string getCommonDocumentsPath() {
  const auto key = os::RegistryKey::Open(os::RegistryRoot::kLocalMachine, kShellFoldersKey);
  auto folder = key ? key->ReadValue("Common Documents") : std::nullopt;
  if (!folder) return os::HomeFolder() / "documents";
  std::ranges::replace(*folder, '\\', '/');
  return ExpandVariables(*folder);
}

std::string getDataPath() { return getCommonDocumentsPath() + "/Dorskel/Qalvex acquire"; }

std::string getLogPath() { return getDataPath() + "/Logs"; }

std::string getCameraFilesPath() { return getDataPath() + "/CameraFiles"; }

std::string_view FileNameOf(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::vector<std::string> ListFiles(const std::string& folder, std::string_view pattern) {
  const std::string glob = ToGlob(pattern);
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; entry != end;
       entry.increment(error)) {
    std::string name = entry->path().filename();
    if (fnmatch(glob.c_str(), name.c_str(), FNM_CASEFOLD) == 0) names.push_back(std::move(name));
  }
  std::ranges::sort(names);
  return names;
}

}  // namespace qx
