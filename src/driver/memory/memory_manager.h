// Provides a device's image buffers, from the heap or from the board's capture memory, and
// publishes "ImageMemoryManager", in which the user chooses how that memory is divided.
//
// Buffers give their blocks back to it: every layout that may hold one (those of requests, steps
// and filters) must be destroyed BEFORE the manager. So must the list that holds its handler.
//
// The thread that opens the device sets it up; after that any thread may call it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "driver/image/image_layout.h"
#include "driver/memory/capture_memory.h"
#include "driver/memory/heap_cache.h"
#include "runtime/log/log_writer.h"
#include "runtime/property/component_ref.h"

namespace qx {

class CMemMGR {
 public:
  explicit CMemMGR(LogMsgWriter& log) : log_(log) {}

  LogMsgWriter& Log() const { return log_; }

  // ---- The set-up, in this order ----

  // Of pool buffers: 0 or a power of two.
  void SetPoolAlignment(std::uint32_t alignment) { poolAlignment_ = alignment; }
  // Creates the lists. A failure is only logged.
  void CreateBase(CComponentRef imagingSubsystem, CComponentRef hiddenList);
  // Hands over the capture memory. The largest block size offered leaves `minBlockCount` blocks.
  void SetPoolLimits(void* base, int size, int pageSize, int minBlockCount);
  // From here on a pool is active, and follows the lists.
  void RegisterUpdateHandler(CComponentRef callbackList);

  // ---- Buffers ----

  // Gives a layout a new buffer of that mode with room for its data size, and returns whether that
  // took memory. When it raises (an EBuffer), or when kPool is asked for before a pool is active,
  // the layout stays as it was. Sets neither use count nor automatic deletion.
  bool AttachNewBuffer(CImageLayout2D& layout, BufferMode mode);
  // Still without memory. Null for kPool before a pool is active.
  std::unique_ptr<CBuffer> CreateBuffer(BufferMode mode);
  bool CanAllocateBuffer(BufferMode mode) const;
  std::uint32_t GetBufferAlignment(BufferMode mode) const;

  // The block size that "UsePool" has unless the user chose one.
  void SetPoolBlockSize(int size);
  // Publishes how much of the active pool is in use.
  void UpdateUsage();

 private:
  enum class Mode { kAutomatic, kUsePool };

  // Which of the controls the host is shown.
  struct View {
    bool inUse;
    Mode mode;
    bool operator==(const View&) const = default;
  };

  int UpdateMM();
  bool MayResizeBlocks() const;
  void ConfigurePool(Mode mode);
  void Show(View view);

  LogMsgWriter& log_;
  HeapCache heap_;
  CaptureMemory captureMemory_;
  std::uint32_t poolAlignment_ = 0;
  std::uintptr_t alignmentOffset_ = 0;

  CComponentRef mode_;
  CComponentRef state_;
  CComponentRef allocatedBytes_;
  CComponentRef usedBytes_;
  CComponentRef usedBlocks_;
  CComponentRef poolTemplate_;
  CComponentRef pool_;

  // Keeps the worker's and the application's updates apart, and guards what follows. It is taken
  // before the lock of the capture memory, and again by the handler that an update sets off.
  std::recursive_mutex updateMutex_;
  std::optional<int> modeStamp_;
  Mode currentMode_ = Mode::kAutomatic;
  PoolUsage publishedUsage_;
  std::optional<View> view_;
};

}  // namespace qx
