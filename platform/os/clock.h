// The system's millisecond counter.
#pragma once

#include <chrono>
#include <cstdint>

namespace qx::os {

// Milliseconds since the machine started, the same in every process. Wraps after 49 days, so only
// unsigned differences mean anything.
inline std::uint32_t TickCount() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(now / std::chrono::milliseconds(1));
}

}  // namespace qx::os
