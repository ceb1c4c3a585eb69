// A shared library loaded at run time.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace qx::os {

// The folder of the program or library that this code is linked into.
std::filesystem::path OwnModuleFolder();

class Module {
 public:
  // A name without a slash is looked for in OwnModuleFolder() first, then where the system looks.
  explicit Module(const std::string& fileName);

  bool IsLoaded() const { return handle_ != nullptr; }
  // The system's reason when the library did not load.
  const std::string& LoadError() const { return loadError_; }

  // What the library itself exports under that name, or null. Its dependencies are not searched.
  void* FindSymbol(const char* name) const;

 private:
  struct Unloader {
    void operator()(void* handle) const;
  };

  std::unique_ptr<void, Unloader> handle_;
  std::string loadError_;
};

}  // namespace qx::os
