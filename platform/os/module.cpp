#include "os/module.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <fstream>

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

// The loader maps a library's segments as its header describes them, and a file cut short below
// them ends the process with SIGBUS once the loader touches what is missing. Empty when the file
// holds what its header describes, or is no 64-bit ELF file, which the loader itself refuses.
std::string CutShortReason(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  Elf64_Ehdr header;
  if (!file.read(reinterpret_cast<char*>(&header), sizeof header) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_phentsize != sizeof(Elf64_Phdr)) {
    return {};
  }
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) return {};
  std::uintmax_t needed = header.e_phoff + std::uintmax_t{header.e_phnum} * sizeof(Elf64_Phdr);
  file.seekg(static_cast<std::streamoff>(header.e_phoff));
  for (int i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment;
    if (!file.read(reinterpret_cast<char*>(&segment), sizeof segment)) break;
    if (segment.p_type == PT_LOAD) needed = std::max(needed, segment.p_offset + segment.p_filesz);
  }
  if (needed <= size) return {};
  return path.string() + ": the file is cut short: it holds " + std::to_string(size) +
         " bytes, and its header describes " + std::to_string(needed);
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

Module::Module(const std::string& fileName) {
  const fs::path path = Locate(fileName);
  loadError_ = CutShortReason(path);
  if (!loadError_.empty()) return;
  handle_.reset(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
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
