#include "driver/memory/driver_buffers.h"

#include <sanitizer/asan_interface.h>

#include <utility>

namespace qx {

// Blocks are recycled and may be larger than asked for, which would hide overruns and late accesses
// from the address sanitizer; so it is told. In other builds its macros do nothing.

CBuffer::Block CPoolBuffer::Allocate(std::uint32_t size) {
  Free();
  held_ = source_.Take(size);
  ASAN_UNPOISON_MEMORY_REGION(held_.bytes.get(), size);
  return {held_.bytes.get(), size};
}

void CPoolBuffer::Free() {
  ASAN_POISON_MEMORY_REGION(held_.bytes.get(), held_.size);
  source_.GiveBack(std::exchange(held_, {}));
}

CBuffer::Block CMemBlockBuffer::Allocate(std::uint32_t size) {
  Free();
  held_ = source_.Take(size);
  return {held_.block.memory.base, held_.block.memory.size};
}

void CMemBlockBuffer::Free() {
  if (held_.pool) held_.pool->Free(held_.block.handle);
  held_ = {};
}

}  // namespace qx
