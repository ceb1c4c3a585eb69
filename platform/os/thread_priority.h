// The share of the processor that a thread gets. Never real-time scheduling.
#pragma once

#include <sys/types.h>

namespace qx::os {

// Makes a thread of this process that much nicer than the process (less nice, if negative), or gets
// as near to that as the user's rights allow.
void SetRelativeNiceness(pid_t thread, int offset);

}  // namespace qx::os
