#include "os/debug_output.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace qx::os {
namespace {

// Set once a signal ended a write that waited for standard error, as one into a pipe that nobody
// reads: the host is being ended, and so from then on a line that would wait is dropped, so that
// a thread that logs cannot keep the process from closing its devices.
constinit std::atomic<bool> writeInterrupted = false;

bool TakesAWriteAtOnce(int descriptor) {
  pollfd wait{.fd = descriptor, .events = POLLOUT};
  return poll(&wait, 1, 0) == 1 && (wait.revents & POLLOUT);
}

}  // namespace

bool IsDebugOutputShown() {
  const char* setting = std::getenv("QX_DEBUG_OUTPUT");
  return setting && std::string_view(setting) == "1";
}

// Straight to the descriptor, which stdio leaves unbuffered for standard error all the same, so
// that a signal whose handler does not restart calls ends a write that waits.
void WriteDebugOutput(std::string_view text) {
  if (!IsDebugOutputShown()) return;
  if (writeInterrupted.load(std::memory_order_relaxed) && !TakesAWriteAtOnce(STDERR_FILENO)) return;
  while (!text.empty()) {
    const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) writeInterrupted = true;
      return;
    }
    text.remove_prefix(written);
  }
}

}  // namespace qx::os
