/*
 * Checks that allocated memory starts on a 64-byte boundary and is writable to its last byte, and
 * that zero bytes give null.
 */
#include "primitives/memory.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(AlignedMemory, IsAlignedAndNullForNoBytes) {
  for (std::size_t size : {1, 65, 1 << 20}) {
    const AlignedBytes bytes = AllocateAligned(size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes.get()) % 64, 0u);
    bytes[size - 1] = 1;
  }
  EXPECT_EQ(AllocateAligned(0), nullptr);
}

}  // namespace
}  // namespace qx
