/*
 * Checks how CMemMGR lends out one piece of memory, either from a ring pool or from a pool of
 * equal blocks. Start hands over the memory and registers the handler, which makes the ring
 * active; Image then takes a buffer, whose block is given back when the layout is destroyed.
 * UpdateUsage publishes the usage and also carries out changes that had to wait for blocks in use.
 */
#include "driver/memory/memory_manager.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <thread>

#include "host/component.h"
#include "runtime/property/property_builder.h"
#include "runtime/property/scopes.h"

namespace qx {
namespace {

constexpr int kMemorySize = 6'000'000;

class MemoryManager : public testing::Test {
 protected:
  MemoryManager() {
    manager_.SetPoolAlignment(4);
    manager_.CreateBase(root_, root_);
  }

  void Start(int offset = 0) {
    manager_.SetPoolLimits(memory_.get() + offset, kMemorySize, 4096, 6);
    manager_.RegisterUpdateHandler(root_);
  }

  host::Component At(const std::string& path) const {
    return host::Component{root_.Handle()}["ImageMemoryManager/" + path];
  }
  std::string Visible() const {
    std::string names;
    for (const char* name : {"Mode", "State", "Pool"}) names += At(name).IsHidden() ? "" : name;
    return names;
  }
  CImageLayout2D Image(int size = 1000, BufferMode mode = BufferMode::kPool) {
    CImageLayout2D layout;
    layout.Allocate(ibpfMono8, size, 1);
    manager_.AttachNewBuffer(layout, mode);
    return layout;
  }
  // The layout is a temporary, so the block it took is free again when this returns.
  bool RingIsActive() { return Image().Buffer()->IsFromRingPool(); }

  // Declared before the manager, the memory outlives it; the 64 spare bytes leave room for the
  // offset in Start.
  const AlignedBytes memory_ = AllocateAligned(kMemorySize + 64);
  CMemMGR manager_{ProcessLog()};
  const OwnedComponent root_{AddList(kRootList, {.name = "Imaging"})};
};

TEST_F(MemoryManager, RingIsActiveAsSoonAsTheHandlerIsRegistered) {
  EXPECT_EQ(Image().Buffer(), nullptr);
  EXPECT_TRUE(manager_.CanAllocateBuffer(BufferMode::kPool));
  EXPECT_NE(Image(10, BufferMode::kHeap).Data(), nullptr);

  Start(2);
  EXPECT_EQ(Visible(), "Mode");
  const CImageLayout2D first = Image(), second = Image();
  EXPECT_TRUE(first.Buffer()->IsFromRingPool());
  EXPECT_EQ(first.Data(), memory_.get() + 2);  // aligned relative to the start of the memory
  // 1000 bytes plus 3 for the alignment make 1003, and the next multiple of 4 is 1004. The usage
  // below counts 2 x 1003, without that gap.
  EXPECT_EQ(second.Data(), memory_.get() + 2 + 1004);
  manager_.UpdateUsage();
  EXPECT_EQ(At("AllocatedDMAMemory_bytes").Get(), kMemorySize);
  EXPECT_EQ(At("UsedDMAMemory_bytes").Get(), 2006);
  EXPECT_EQ(At("UsedBlocks").Get(), 2);
  // Mode gives way to State once an update has found blocks in use.
  EXPECT_EQ(Visible(), "State");
}

TEST_F(MemoryManager, ChoicesLoadedBeforeTheMemoryIsKnownAreClampedAndApplied) {
  At("Mode").Set("UsePool");
  At("Pool/PoolBlockSize_bytes").Set(2'000'000);
  Start();
  // The limit is a sixth of the memory. With 3 bytes added a block takes 1,000,003, so five fit
  // and not six.
  EXPECT_EQ(At("Pool/PoolBlockSize_bytes").Get(), 1'000'000);
  EXPECT_EQ(At("Pool/PoolBlockSize_bytes").Get(kMinValue), 5859);
  EXPECT_EQ(At("Pool/PoolBlockCount").Get(), 5);  // the alignment is added to the size
  EXPECT_EQ(Visible(), "ModePool");
  EXPECT_FALSE(RingIsActive());
}

TEST_F(MemoryManager, FailedInstallationLeavesNoBufferBehind) {
  Start();
  At("Mode").Set("UsePool");
  // 999,996 + 3 stays below 1,000,000, so a sixth block fits this time.
  manager_.SetPoolBlockSize(999'996);
  std::vector<CImageLayout2D> images;
  while (manager_.CanAllocateBuffer(BufferMode::kPool)) images.push_back(Image());
  EXPECT_EQ(images.size(), 6u);

  CImageLayout2D layout;
  layout.Allocate(ibpfMono8, 10, 10);
  EXPECT_THROW(manager_.AttachNewBuffer(layout, BufferMode::kPool), ENoBufferAvailable);
  EXPECT_EQ(layout.Buffer(), nullptr);
}

TEST_F(MemoryManager, SwitchingPoolsWaitsForTheBlocksInUse) {
  Start();
  std::optional held = Image();
  manager_.UpdateUsage();
  // The held block keeps the ring in service: the new mode shows in State, and the switch happens
  // in the UpdateUsage after the block is given back.
  At("Mode").Set("UsePool");
  EXPECT_EQ(At("State").GetText(), "UsePool");
  EXPECT_TRUE(RingIsActive());
  held.reset();
  manager_.UpdateUsage();
  EXPECT_FALSE(RingIsActive());

  // The way back needs a second write.
  held = Image();
  manager_.UpdateUsage();
  At("Mode").Set("Automatic");
  held.reset();
  manager_.UpdateUsage();
  EXPECT_FALSE(RingIsActive());
  At("Mode").Set("Automatic");
  EXPECT_TRUE(RingIsActive());
}

TEST_F(MemoryManager, BlockSizeRefusedForABlockThatWasNeverPublishedIsCaughtUpOn) {
  Start();
  At("Mode").Set("UsePool");
  std::optional held = Image();
  // No UpdateUsage has reported the held block yet, but it still keeps the pool from being divided
  // anew. After its release 6,000,000 / 99,999 gives 60 blocks.
  At("Pool/PoolBlockSize_bytes").Set(99'996);
  EXPECT_EQ(At("Pool/PoolBlockCount").Get(), 5);
  held.reset();
  manager_.UpdateUsage();
  EXPECT_EQ(At("Pool/PoolBlockCount").Get(), 60);
}

TEST_F(MemoryManager, UnchangedUsageWritesNothing) {
  Start();
  const CImageLayout2D held = Image();
  manager_.UpdateUsage();
  const int stamp = root_.GetAttr15();
  manager_.UpdateUsage();
  EXPECT_EQ(root_.GetAttr15(), stamp);
}

TEST_F(MemoryManager, NoMemoryIsLentTwiceWhileThePoolsAreSwitched) {
  Start();
  const auto capture = [&](std::uint8_t mark) {
    for (int frame = 0; frame < 2000; ++frame) {
      try {
        const CImageLayout2D image = Image();
        std::fill_n(image.Data(), 1000, mark);
        manager_.UpdateUsage();
        // Each thread fills with its own mark, so if both had been lent the same bytes, one could
        // count fewer than 1000 of its own. The UpdateUsage before it lets a pending switch come
        // up while the image is still held.
        ASSERT_EQ(std::count(image.Data(), image.Data() + 1000, mark), 1000);
      } catch (const ENoBufferAvailable&) {
        // The other thread holds the oldest block of a full ring.
      }
    }
  };
  const std::jthread first(capture, 1), second(capture, 2);
  for (int i = 0; i < 2000; ++i) At("Mode").Set(i % 2);
}

}  // namespace
}  // namespace qx
