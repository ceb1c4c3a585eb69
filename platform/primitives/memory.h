// Memory aligned for the widest vectors and to a cache line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qx {

inline constexpr std::size_t kPrimitiveAlignment = 64;

// Uninitialised memory; null if `size` is 0 or there is not enough. Freeing null does nothing.
void* ippMalloc(std::size_t size);
void ippFree(void* memory);

inline uint8_t* ippsMalloc_8u(std::size_t size) { return static_cast<uint8_t*>(ippMalloc(size)); }
inline void ippsFree(void* memory) { ippFree(memory); }

struct AlignedDeleter {
  void operator()(uint8_t* memory) const { ippsFree(memory); }
};
using AlignedBytes = std::unique_ptr<uint8_t[], AlignedDeleter>;

// The same, owned.
inline AlignedBytes AllocateAligned(std::size_t size) { return AlignedBytes(ippsMalloc_8u(size)); }

}  // namespace qx
