#include "os/module.h"

#include <dlfcn.h>
#include <link.h>

#include <array>
#include <climits>

namespace qx::os {
namespace {

namespace fs = std::filesystem;

link_map* ModuleHolding(const void* address) {
  Dl_info info;
  void* module = nullptr;
  return dladdr1(address, &info, &module, RTLD_DL_LINKMAP) ? static_cast<link_map*>(module)
                                                           : nullptr;
}

fs::path Locate(const std::string& fileName) {
  if (fileName.find('/') != std::string::npos) return fileName;
  const fs::path beside = OwnModuleFolder() / fileName;
  std::error_code ignored;
  return fs::exists(beside, ignored) ? beside : fs::path(fileName);
}

}  // namespace

fs::path OwnModuleFolder() {
  static constexpr char kInThisModule = 0;
  link_map* module = ModuleHolding(&kInThisModule);
  const bool isLibrary = module && *module->l_name != '\0';

  // Unlike the name it was loaded by, a library's origin survives a change of working directory.
  std::array<char, PATH_MAX> origin{};
  if (isLibrary && dlinfo(module, RTLD_DI_ORIGIN, origin.data()) == 0) return origin.data();
  std::error_code ignored;
  return fs::read_symlink("/proc/self/exe", ignored).parent_path();
}

Module::Module(const std::string& fileName)
    : handle_(dlopen(Locate(fileName).c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (const char* reason = handle_ ? nullptr : dlerror()) loadError_ = reason;
}

void* Module::FindSymbol(const char* name) const {
  link_map* self = nullptr;
  if (!handle_ || dlinfo(handle_.get(), RTLD_DI_LINKMAP, &self) != 0) return nullptr;
  void* symbol = dlsym(handle_.get(), name);
  return symbol && ModuleHolding(symbol) == self ? symbol : nullptr;
}

void Module::Unloader::operator()(void* handle) const { dlclose(handle); }

}  // namespace qx::os
