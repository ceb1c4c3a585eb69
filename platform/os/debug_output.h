// The debugger output: standard error while QX_DEBUG_OUTPUT is 1, otherwise nowhere.
#pragma once

#include <string_view>

namespace qx::os {

// Whether what is written now reaches standard error.
bool IsDebugOutputShown();

void WriteDebugOutput(std::string_view text);

}  // namespace qx::os
