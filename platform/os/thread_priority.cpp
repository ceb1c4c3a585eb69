#include "os/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace qx::os {

void SetRelativeNiceness(pid_t thread, int offset) {
  constexpr int kLeastNice = -20;
  constexpr int kNicest = 19;
  const int wanted = std::clamp(getpriority(PRIO_PROCESS, getpid()) + offset, kLeastNice, kNicest);
  // At the latest the thread's present value is accepted.
  for (int niceness = wanted; niceness <= kNicest; ++niceness) {
    if (setpriority(PRIO_PROCESS, thread, niceness) == 0) return;
  }
}

}  // namespace qx::os
