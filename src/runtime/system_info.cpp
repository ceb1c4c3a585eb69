#include "runtime/system_info.h"

#include <cstdlib>
#include <cstring>

#ifdef __x86_64__
#include <cpuid.h>
#endif

#include "runtime/text.h"

namespace qx {

bool GetEnvironmentVariableString(const std::string& name, std::string* value) {
  const char* found = std::getenv(name.c_str());
  if (found && value) *value = found;
  return found != nullptr;
}

std::string GetSystemErrorText(int code) {
  const char* description = strerrordesc_np(code);
  std::string text = description ? description : "";
  RemoveChars(text, "\r\n");
  return text;
}

std::uint32_t getCpuFeatureFlags() {
#ifdef __x86_64__
  unsigned eax, ebx, ecx, edx;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return edx;
#endif
  return 0;
}

}  // namespace qx
