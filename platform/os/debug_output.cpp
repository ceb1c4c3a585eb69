#include "os/debug_output.h"

#include <cstdio>
#include <cstdlib>

namespace qx::os {

void WriteDebugOutput(std::string_view text) {
  const char* setting = std::getenv("QX_DEBUG_OUTPUT");
  if (setting && std::string_view(setting) == "1") std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace qx::os
