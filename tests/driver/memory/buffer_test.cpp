/*
 * Checks how CBuffer aligns the blocks that a subclass allocates. Reserve asks Allocate for a
 * block when the present one is too small and returns whether it did; GetAlignedData then shifts
 * the start of the block up to the alignment. The subclass here returns a chosen address and
 * records the sizes asked for, so both calculations can be read off.
 */
#include "driver/memory/buffer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "runtime/exceptions.h"

namespace qx {
namespace {

// Hands out its blocks at a chosen address, which nothing reads or writes.
class AddressedBuffer final : public CBuffer {
 public:
  AddressedBuffer(std::uintptr_t address, std::uint32_t alignment, std::uintptr_t offset = 0)
      : CBuffer(alignment, offset), address_(address) {}

  std::uintptr_t AlignedAddress() const {
    return reinterpret_cast<std::uintptr_t>(GetAlignedData());
  }

  std::vector<std::uint32_t> asked;  // the sizes of the blocks taken

 private:
  Block Allocate(std::uint32_t size) override {
    asked.push_back(size);
    return {reinterpret_cast<std::uint8_t*>(address_), size};
  }

  const std::uintptr_t address_;
};

TEST(Buffer, ShiftsItsDataToTheAlignmentAndReservesRoomForTheShift) {
  AddressedBuffer buffer(4098, 4);
  EXPECT_EQ(buffer.GetAlignedData(), nullptr);
  EXPECT_FALSE(buffer.Reserve(0));
  EXPECT_TRUE(buffer.Reserve(100));
  EXPECT_EQ(buffer.AlignedAddress(), 4100u);
  EXPECT_FALSE(buffer.Reserve(100));
  EXPECT_TRUE(buffer.Reserve(101));
  // The shift can cost up to alignment - 1 bytes, so 100 bytes ask for 103 and 101 for 104.
  EXPECT_EQ(buffer.asked, (std::vector<std::uint32_t>{103, 104}));

  AddressedBuffer offset(4096, 4, 2);
  offset.Reserve(1);
  // The result lies 2 bytes past a multiple of 4, as the offset demands.
  EXPECT_EQ(offset.AlignedAddress(), 4098u);
  AddressedBuffer unaligned(4097, 0);
  unaligned.Reserve(1);
  EXPECT_EQ(unaligned.AlignedAddress(), 4097u);
  EXPECT_EQ(unaligned.asked, (std::vector<std::uint32_t>{1}));
}

TEST(Buffer, RefusesASizeThatTheAlignmentWouldCarryBeyond32Bits) {
  AddressedBuffer buffer(4096, 4);
  try {
    buffer.Reserve(0xFFFF'FFFD);
    FAIL();
  } catch (const EMaxBufferSizeExceeded& error) {
    EXPECT_EQ(error.getErrorCode(), -4052);
  }
  EXPECT_TRUE(buffer.asked.empty());
  // Adding 3 gives 0xFFFF'FFFF, which still fits; one byte more would wrap to 0.
  EXPECT_TRUE(buffer.Reserve(0xFFFF'FFFC));

  AddressedBuffer odd(4096, 3);
  odd.Reserve(1);
  // Reserve accepts an alignment of 3; the refusal comes when the address is computed.
  EXPECT_THROW(odd.GetAlignedData(), std::invalid_argument);
}

}  // namespace
}  // namespace qx
