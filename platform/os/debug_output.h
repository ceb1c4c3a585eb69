// The debugger output: standard error while QX_DEBUG_OUTPUT is 1, otherwise nowhere.
#pragma once

#include <string_view>

namespace qx::os {

void WriteDebugOutput(std::string_view text);

}  // namespace qx::os
