// The memory behind an image layout, which owns it. The kinds differ in where the block comes from.
// A buffer has no lock: one thread at a time works on a request.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx {

enum class BufferMode { kHeap = 0, kPool = 1 };

class CBuffer {
 public:
  virtual ~CBuffer() = default;
  CBuffer(const CBuffer&) = delete;
  CBuffer& operator=(const CBuffer&) = delete;

  // Where the image starts; null while there is no memory.
  std::uint8_t* GetAlignedData() const;

  // Makes room for `size` bytes after alignment. True when that took a new block; the contents are
  // then lost. Raises an EBuffer when there is none to be had.
  bool Reserve(std::uint32_t size);

  // Whether the buffer goes when its last use is given up. Only the driver's own do.
  void SetAutoDelete(bool autoDelete) { autoDelete_ = autoDelete && IsDriverOwned(); }
  void AddUse() { ++useCount_; }
  // Gives up one use, if it has any; true when the owner must now delete the buffer.
  [[nodiscard]] bool DropUse() { return useCount_ > 0 && --useCount_ == 0 && autoDelete_; }
  int UseCount() const { return useCount_; }

  virtual bool IsDriverOwned() const { return true; }
  virtual bool IsFromRingPool() const { return false; }

 protected:
  struct Block {
    std::uint8_t* data = nullptr;
    std::uint32_t capacity = 0;
  };

  // The data starts `alignmentOffset` bytes past a multiple of `alignment`: 0 or a power of two.
  explicit CBuffer(std::uint32_t alignment = 0, std::uintptr_t alignmentOffset = 0)
      : alignment_(alignment), alignmentOffset_(alignmentOffset) {}

  // Gives back the block held, if any, and takes one of at least `size` bytes. Each kind owns its
  // block, and so frees it with itself.
  virtual Block Allocate(std::uint32_t size) = 0;

 private:
  const std::uint32_t alignment_;
  const std::uintptr_t alignmentOffset_;
  Block block_;
  int useCount_ = 0;
  bool autoDelete_ = false;
};

// Memory that the application has assigned to a request.
class CUserSuppliedBuffer final : public CBuffer {
 public:
  CUserSuppliedBuffer(void* address, std::uint32_t size)
      : memory_{static_cast<std::uint8_t*>(address), size} {}

  bool IsDriverOwned() const override { return false; }

 private:
  Block Allocate(std::uint32_t size) override;

  const Block memory_;
};

// A buffer without memory, for working out the layout that an image would have.
class CVirtualBuffer final : public CBuffer {
 public:
  bool IsDriverOwned() const override { return false; }

 private:
  Block Allocate(std::uint32_t size) override { return {nullptr, size}; }
};

[[noreturn]] void ThrowMaxBufferSizeExceeded(std::size_t wanted, std::size_t have);

}  // namespace qx
