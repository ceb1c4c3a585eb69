/*
 * Creates buffers over the heap or the capture memory, and keeps the lists that control the
 * capture memory in step with it. A write to the mode, the pool list or the count of used blocks
 * sets off UpdateMM, which reads the choice back, configures the pool and shows or hides the
 * controls. UpdateUsage feeds the same path by publishing what the pool has in use. Both hold
 * updateMutex_ over the state they share; the buffer methods do not take it.
 */
#include "driver/memory/memory_manager.h"

#include <algorithm>
#include <utility>

#include "driver/memory/driver_buffers.h"
#include "runtime/property/method_bridge.h"
#include "runtime/property/property_builder.h"
#include "runtime/property/walkers.h"

namespace qx {
namespace {

// In "ImagingSubsystem".
constexpr EntryIndex kManagerPosition = 3;

// The values are the positions of the entries in their lists. Those of the pool serve the hidden
// template and the list derived from it alike, so SetPoolLimits uses one index on both.
enum ManagerEntry : EntryIndex { kMode, kState, kAllocatedBytes, kUsedBytes, kUsedBlocks };
enum PoolEntry : EntryIndex { kPoolMode, kPoolBlockSize, kPoolBlockCount };

// The smallest block size offered leaves this many blocks.
constexpr int kMaxBlockCount = 1024;

CComponentRef CreatePoolTemplate(CComponentRef parent) {
  static constexpr DictEntry kPoolModes[] = {{"Fixed", 1}};
  const CComponentRef list = AddList(parent, {.name = "Pool"});
  AddProperty(list, IntProperty{.index = kPoolMode,
                                .name = "PoolMode",
                                .dictionary = kPoolModes,
                                .value = kPoolModes[0].value});
  AddProperty(
      list, IntProperty{
                .index = kPoolBlockSize, .name = "PoolBlockSize_bytes", .format = "%d", .step = 1});
  AddProperty(list, IntProperty{.index = kPoolBlockCount,
                                .name = "PoolBlockCount",
                                .flags = kInfo,
                                .step = 1,
                                .value = 0});
  SetLevelRecursive(list, FeatureLevel::kGuru);
  return list;
}

CComponentRef AddCounter(CComponentRef list, EntryIndex index, const char* name,
                         std::uint32_t value) {
  return AddProperty(list,
                     IntProperty{.index = index, .name = name, .flags = kInfo, .value = value});
}

}  // namespace

void CMemMGR::CreateBase(CComponentRef imagingSubsystem, CComponentRef hiddenList) {
  static constexpr DictEntry kModes[] = {{"Automatic", Mode::kAutomatic},
                                         {"UsePool", Mode::kUsePool}};
  try {
    // The template comes first because pool_ is derived from it. pool_ is made last, so a valid
    // pool_ means that the entries before it exist too, which SetPoolLimits relies on.
    poolTemplate_ = CreatePoolTemplate(hiddenList);
    const CComponentRef list = AddList(
        imagingSubsystem,
        {.index = kManagerPosition,
         .name = "ImageMemoryManager",
         .displayName = "Image Memory Manager",
         .doc = "This list contains features to control the memory manager of this device"});
    // The user writes mode_, and UpdateMM copies the mode in force to state_. Show lets just one
    // of the two be seen at a time.
    const auto addMode = [&](EntryIndex index, const char* name, ComponentFlags flags) {
      return AddProperty(
          list,
          IntProperty{.index = index,
                      .name = name,
                      .flags = flags,
                      .dictionary = kModes,
                      .value = Mode::kAutomatic,
                      .doc = "only writeable when all images are unlocked. (UsedBlocks == 0)"});
    };
    mode_ = addMode(kMode, "Mode", kSetting);
    state_ = addMode(kState, "State", kInfo | kHidden);
    allocatedBytes_ =
        AddCounter(list, kAllocatedBytes, "AllocatedDMAMemory_bytes", captureMemory_.Size());
    usedBytes_ = AddCounter(list, kUsedBytes, "UsedDMAMemory_bytes", 0);
    usedBlocks_ = AddCounter(list, kUsedBlocks, "UsedBlocks", 0);
    SetLevelRecursive(list, FeatureLevel::kGuru);
    pool_ = list.CreateDerivedList(poolTemplate_, "");
  } catch (const Eqx& error) {
    LogFailure(log_, "qx::CMemMGR::CreateBase", error, kErrorWording);
  }
}

void CMemMGR::SetPoolLimits(void* base, int size, int pageSize, int minBlockCount) {
  // Without this a negative size would become a huge one in the unsigned region: -1 would turn
  // into 4294967295.
  size = std::max(size, 0);
  captureMemory_.SetRegion({static_cast<std::uint8_t*>(base), static_cast<std::uint32_t>(size)});
  // Not the offset within a page, but where images have always started.
  alignmentOffset_ = reinterpret_cast<std::uintptr_t>(base) & ~std::uintptr_t(33 - pageSize);
  if (!pool_.IsValid()) return;

  allocatedBytes_.WriteInt(size);
  // minBlockCount must be at least 1, since it divides, and at most kMaxBlockCount, or the
  // smallest size could exceed the largest. With 67108864 bytes and 4 blocks the sizes run from
  // 65536 to 16777216.
  const int largest = size / minBlockCount;
  const int smallest = size / kMaxBlockCount;
  poolTemplate_.Child(kPoolBlockSize)
      .WriteInt(largest, kMaxValue)
      .WriteInt(smallest, kMinValue)
      .WriteInt(largest);
  // A size that the user chose does not follow the template, so it is fitted to the new limits
  // here. Between 65536 and 16777216, a choice of 20000000 becomes 16777216 and one of 1000
  // becomes 65536.
  const CComponentRef chosen = pool_.Child(kPoolBlockSize);
  if (chosen.ReadInt() > largest) chosen.WriteInt(largest);
  if (chosen.ReadInt() < smallest) chosen.WriteInt(smallest);
}

void CMemMGR::RegisterUpdateHandler(CComponentRef callbackList) {
  const CComponentRef handler =
      AddMethod<&CMemMGR::UpdateMM>(callbackList, *this, {.name = "MemMGRUpdate@ii"});
  for (const CComponentRef watched : {mode_, usedBlocks_, pool_}) watched.AttachHandler(handler);
  // Nothing has been written yet that would run the handler. modeStamp_ is still empty, so this
  // first run configures the pool whatever the mode is.
  UpdateMM();
}

bool CMemMGR::AttachNewBuffer(CImageLayout2D& layout, BufferMode mode) {
  std::unique_ptr<CBuffer> buffer = CreateBuffer(mode);
  if (!buffer) return false;
  // Reserve may raise, so it comes before the layout is touched. If it returns false the layout
  // still gets the new buffer, unlike the false above, which leaves the old one in place.
  const bool tookMemory = buffer->Reserve(layout.DataSize());
  layout.SetBuffer(std::move(buffer));
  return tookMemory;
}

// A CPoolBuffer draws on the heap cache, a CMemBlockBuffer on the capture memory. A mode other
// than these two gives null as well.
std::unique_ptr<CBuffer> CMemMGR::CreateBuffer(BufferMode mode) {
  if (mode == BufferMode::kHeap) return std::make_unique<CPoolBuffer>(heap_);
  if (mode != BufferMode::kPool || !captureMemory_.HasActivePool()) return nullptr;
  return std::make_unique<CMemBlockBuffer>(captureMemory_, poolAlignment_, alignmentOffset_);
}

bool CMemMGR::CanAllocateBuffer(BufferMode mode) const {
  return mode != BufferMode::kPool || captureMemory_.CanAllocate();
}

std::uint32_t CMemMGR::GetBufferAlignment(BufferMode mode) const {
  return mode == BufferMode::kPool ? poolAlignment_ : 0;
}

void CMemMGR::SetPoolBlockSize(int size) { poolTemplate_.Child(kPoolBlockSize).WriteInt(size); }

void CMemMGR::UpdateUsage() {
  const std::lock_guard lock(updateMutex_);
  if (!captureMemory_.HasActivePool()) return;
  const PoolUsage usage = captureMemory_.Usage();
  // The new figures are stored before the writes, because UpdateMM decides by
  // publishedUsage_.blocks. When the count falls from 1 to 0, the old value would keep it from
  // resizing the blocks.
  const PoolUsage before = std::exchange(publishedUsage_, usage);
  if (usage.bytes != before.bytes) usedBytes_.WriteInt(static_cast<int>(usage.bytes));
  // The write runs UpdateMM. With no block in use that may have a block size to catch up on, which
  // was refused for a block that came and went since the last call.
  if (usage.blocks != before.blocks || MayResizeBlocks()) {
    usedBlocks_.WriteInt(static_cast<int>(usage.blocks));
  }
}

bool CMemMGR::MayResizeBlocks() const {
  return currentMode_ == Mode::kUsePool && publishedUsage_.blocks == 0;
}

int CMemMGR::UpdateMM() {
  const std::lock_guard lock(updateMutex_);
  try {
    // An empty modeStamp_ differs from any stamp, so the first call comes through here. Later
    // calls with an unchanged stamp can only have a new block size to apply, and that has to wait
    // until no block is in use.
    if (const int stamp = mode_.GetAttr15(); stamp != modeStamp_) {
      modeStamp_ = stamp;
      currentMode_ = mode_.ReadAs<Mode>();
      ConfigurePool(currentMode_);
      state_.WriteInt(static_cast<int>(currentMode_));
    } else if (MayResizeBlocks()) {
      ConfigurePool(Mode::kUsePool);
    }
    Show({.inUse = publishedUsage_.blocks != 0, .mode = currentMode_});
    return kNoError;
  } catch (const Eqx& error) {
    log_.writeError("%s: exception %d(%s)\n", "qx::CMemMGR::UpdateMM", error.getErrorCode(),
                    error.what());
    return error.getErrorCode();
  }
}

void CMemMGR::ConfigurePool(Mode mode) {
  if (mode == Mode::kAutomatic) {
    captureMemory_.UseRingPool();
  } else if (mode == Mode::kUsePool) {
    // The pool's blocks are larger than the size in the list by the alignment: 1000000 with an
    // alignment of 4096 asks for 1004096 bytes.
    const auto blockSize = static_cast<int>(pool_.Child(kPoolBlockSize).ReadInt() + poolAlignment_);
    const std::optional<int> blockCount = captureMemory_.UseBlockPool(blockSize);
    if (blockCount) pool_.Child(kPoolBlockCount).WriteInt(*blockCount);
  }
}

void CMemMGR::Show(View view) {
  if (view == view_) return;
  mode_.SetHidden(view.inUse);
  state_.SetHidden(!view.inUse);
  pool_.SetHidden(view.inUse || view.mode != Mode::kUsePool);
  // Stored last, so that a call that raised halfway is repeated in full the next time. view_
  // starts empty, which makes the first call set all three controls.
  view_ = view;
}

}  // namespace qx
