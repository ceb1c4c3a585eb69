/*
 * Allocates with posix_memalign, whose blocks std::free may release; the two functions belong
 * together.
 */
#include "primitives/memory.h"

#include <cstdlib>

namespace qx {

void* ippMalloc(std::size_t size) {
  void* memory = nullptr;
  if (size == 0 || posix_memalign(&memory, kPrimitiveAlignment, size) != 0) return nullptr;
  return memory;
}

void ippFree(void* memory) { std::free(memory); }

}  // namespace qx
