// For kernels that stream through a frame which has just arrived, and so lies in no cache.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx {

// Asks for `bytes` bytes a page ahead, where the processor's own prefetcher does not look. They may
// lie beyond the image.
[[gnu::always_inline]] inline void PrefetchAhead(const void* position, std::size_t bytes = 1,
                                                 std::size_t distance = 4096) {
  constexpr std::size_t kCacheLine = 64;
  const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(position) + distance;
  for (std::size_t i = 0; i < bytes; i += kCacheLine) {
    __builtin_prefetch(reinterpret_cast<const void*>(ahead + i));
  }
}

}  // namespace qx
