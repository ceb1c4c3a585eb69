#include "runtime/library_loader.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace qx {
namespace {

std::string WithExtension(std::string name) {
  if (!name.ends_with(GetLibraryExtension())) name += GetLibraryExtension();
  return name;
}

}  // namespace

CLibraryLoader::CLibraryLoader(std::string name, bool appendExtension)
    : name_(appendExtension ? WithExtension(std::move(name)) : std::move(name)), module_(name_) {}

ModuleVersion CLibraryLoader::GetVersion() const {
  ModuleVersion version = kNoModuleVersion;
  if (const auto* words = static_cast<const std::uint16_t*>(GetProcAddress("qxModuleVersion"))) {
    std::copy_n(words, version.size(), version.begin());
  }
  return version;
}

std::string CLibraryLoader::GetVersionString(std::string_view separator) const {
  return FormatVersionString(GetVersion(), separator);
}

ModuleVersion ReadFileVersion(const std::string& path) {
  return CLibraryLoader(path, /*appendExtension=*/false).GetVersion();
}

std::string FormatVersionString(const ModuleVersion& version, std::string_view separator) {
  std::string text;
  for (const int word : version) {
    if (!text.empty()) text += separator;
    text += std::to_string(word);
  }
  return text;
}

std::string GetLibraryVersionString(const std::string& name) {
  const ModuleVersion version = ReadFileVersion(WithExtension(name));
  return version == kNoModuleVersion ? "unknown" : FormatVersionString(version, ".");
}

}  // namespace qx
