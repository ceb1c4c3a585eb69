#include "board/sdk/memory_window.h"

#include <sys/mman.h>

#include <string>

#include "board/board_error.h"

namespace qx::board {

MemoryWindow::MemoryWindow(std::uint32_t length)
    : length_(length),
      base_(mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {
  if (base_ == MAP_FAILED) {
    throw BoardError(kSdkOutOfMemory,
                     "cannot get " + std::to_string(length) + " bytes of capture memory");
  }
  // Frames are large and read from end to end. Where the advice is refused they are only slower.
  madvise(base_, length_, MADV_HUGEPAGE);
  // A board's memory is resident from the start, so no frame pays for touching it first.
  madvise(base_, length_, MADV_POPULATE_WRITE);
}

MemoryWindow::~MemoryWindow() { munmap(base_, length_); }

}  // namespace qx::board
