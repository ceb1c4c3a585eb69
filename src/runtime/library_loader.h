// Loading a library at run time, resolving its functions and reading its version.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "os/module.h"

namespace qx {

// Major, minor, build, revision.
using ModuleVersion = std::array<int, 4>;
inline constexpr ModuleVersion kNoModuleVersion = {-1, -1, -1, -1};

constexpr std::string_view GetLibraryExtension() { return ".so"; }

// Holds a library from construction to destruction. Any thread may use it.
class CLibraryLoader {
 public:
  // Looks beside the calling module first. A failure only shows in IsLoaded().
  explicit CLibraryLoader(std::string name, bool appendExtension = true);

  bool IsLoaded() const { return module_.IsLoaded(); }
  // The system's reason when the library did not load.
  const std::string& LoadError() const { return module_.LoadError(); }
  // The name that was looked for, with its extension.
  const char* GetName() const { return name_.c_str(); }

  // Null when the library is not loaded or does not export the symbol.
  void* GetProcAddress(const char* symbol) const { return module_.FindSymbol(symbol); }

  // kNoModuleVersion when the library is not loaded or states none (see qx/module_version.h).
  ModuleVersion GetVersion() const;
  std::string GetVersionString(std::string_view separator = ".") const;

 private:
  std::string name_;
  os::Module module_;
};

// The version of a library file, which is loaded for the moment.
ModuleVersion ReadFileVersion(const std::string& path);

std::string FormatVersionString(const ModuleVersion& version, std::string_view separator);

// Such as "1.2.3.4", or "unknown". The name needs no extension.
std::string GetLibraryVersionString(const std::string& name);

}  // namespace qx
