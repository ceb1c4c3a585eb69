// The debugger output: standard error while QX_DEBUG_OUTPUT is 1, otherwise nowhere.
#pragma once

#include <string_view>

namespace qx::os {

// Whether what is written now reaches standard error.
bool IsDebugOutputShown();

// A signal whose handler does not restart calls ends a write that waits for standard error, and
// drops the rest of that text; from then on a text that standard error does not take at once is
// dropped. Any thread may call.
void WriteDebugOutput(std::string_view text);

}  // namespace qx::os
