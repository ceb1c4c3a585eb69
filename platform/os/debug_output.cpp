#include "os/debug_output.h"

#include <cstdio>
#include <cstdlib>

namespace qx::os {

bool IsDebugOutputShown() {
  const char* setting = std::getenv("QX_DEBUG_OUTPUT");
  return setting && std::string_view(setting) == "1";
}

void WriteDebugOutput(std::string_view text) {
  if (IsDebugOutputShown()) std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace qx::os
