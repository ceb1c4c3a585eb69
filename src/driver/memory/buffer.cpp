/*
 * Places an image at its alignment within a block and replaces the block only when it is too
 * small.
 */
#include "driver/memory/buffer.h"

#include <bit>
#include <limits>
#include <stdexcept>

#include "runtime/exceptions.h"
#include "runtime/text.h"

namespace qx {

std::uint8_t* CBuffer::GetAlignedData() const {
  if (alignment_ == 0) return block_.data;
  if (!std::has_single_bit(alignment_)) throw std::invalid_argument("align: Invalid alignment");
  if (!block_.data) return nullptr;
  const auto address = reinterpret_cast<std::uintptr_t>(block_.data);
  // The unsigned difference, masked, is the shortest step forward to the wanted remainder. With
  // alignment 16, offset 4 and an address ending in 0x9, (4 - 9) & 15 is 11, and 0x9 + 11 ends in
  // 0x4.
  return block_.data + ((alignmentOffset_ - address) & (alignment_ - 1));
}

bool CBuffer::Reserve(std::uint32_t size) {
  constexpr std::uint32_t kLargest = std::numeric_limits<std::uint32_t>::max();
  // Aligning can skip up to `alignment_ - 1` bytes. The sum has 64 bits, so it cannot wrap.
  const std::uint64_t needed = std::uint64_t{size} + (alignment_ > 0 ? alignment_ - 1 : 0);
  if (size == 0 || needed <= block_.capacity) return false;
  if (needed > kLargest) ThrowMaxBufferSizeExceeded(needed, kLargest);
  block_ = {};  // stays empty if Allocate raises
  block_ = Allocate(static_cast<std::uint32_t>(needed));
  return true;
}

CBuffer::Block CUserSuppliedBuffer::Allocate(std::uint32_t size) {
  if (size > memory_.capacity) ThrowMaxBufferSizeExceeded(size, memory_.capacity);
  // Hands over the whole memory, so later growth within it takes no new block.
  return memory_;
}

void ThrowMaxBufferSizeExceeded(std::size_t wanted, std::size_t have) {
  throw EMaxBufferSizeExceeded(
      sprintfToString("Too much memory requested. Wanted: %zu, have: %zu", wanted, have));
}

}  // namespace qx
