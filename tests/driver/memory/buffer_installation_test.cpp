/*
 * Installs buffers into a layout through the driver and checks when memory is reused, how its uses
 * are counted and what a failed installation leaves behind.
 */
#include <gtest/gtest.h>

#include "fixtures/test_driver.h"

namespace qx::test {
namespace {

using enum BufferMode;

TEST(BufferInstallation, ReusesMemoryThatIsLargeEnoughAndCountsItsUses) {
  TestDriver driver;
  CImageLayout2D layout;
  EXPECT_TRUE(driver.InstallBuffer(layout, ibpfMono16, 10, 10, true, kHeap, true));
  {
    const BufferInstallationScope scope(driver, layout, ibpfMono8, 10, 10, true);
    EXPECT_EQ(layout.Buffer()->UseCount(), 2);
  }
  // The 200 bytes of the first image, 10 x 10 at 2 bytes, are exactly enough. The single release
  // below removes the buffer, so this call added no use.
  EXPECT_FALSE(driver.InstallBuffer(layout, ibpfMono8, 20, 10, true, kHeap, false));
  layout.ReleaseBuffer();
  EXPECT_EQ(layout.Buffer(), nullptr);

  EXPECT_TRUE(driver.InstallBuffer(layout, 77));
  layout.ReleaseBuffer();
  EXPECT_EQ(layout.DataSize(), 77u);
  EXPECT_NE(layout.Data(), nullptr);
}

TEST(BufferInstallation, ThatRaisesLeavesNeitherANewBufferNorAUse) {
  TestDriver driver({.captureMemorySize = 1000});
  CImageLayout2D layout;
  EXPECT_THROW(driver.InstallBuffer(layout, ibpfMono8, 100, 100, true, kPool, true), EBuffer);
  EXPECT_EQ(layout.Buffer(), nullptr);

  std::uint8_t memory[10];
  layout.SetBuffer(std::make_unique<CUserSuppliedBuffer>(memory, sizeof memory));
  // Memory supplied by the user is not swapped for a larger block: 10 bytes refuse an image of 11.
  EXPECT_THROW(driver.InstallBuffer(layout, ibpfMono8, 11, 1, true, kHeap, true),
               EMaxBufferSizeExceeded);
  EXPECT_THROW(driver.InstallBuffer(layout, 11), EMaxBufferSizeExceeded);
  EXPECT_EQ(layout.Buffer()->UseCount(), 0);
}

}  // namespace
}  // namespace qx::test
