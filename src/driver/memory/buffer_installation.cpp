// The operations of CDriver that give image layouts their memory.
#include "driver/driver.h"
#include "driver/memory/memory_init.h"
#include "driver/memory/memory_manager.h"

namespace qx {

bool CDriver::InstallBuffer(CImageLayout2D& layout, TImageBufferPixelFormat format, int width,
                            int height, bool autoDelete, BufferMode mode, bool addUse) {
  bool tookMemory = layout.Allocate(format, width, height);
  if (!layout.Buffer()) tookMemory = memory_->AttachNewBuffer(layout, mode);
  CompleteInstallation(layout, autoDelete, addUse);
  return tookMemory;
}

bool CDriver::InstallBuffer(CImageLayout2D& layout, std::uint32_t size) {
  bool tookMemory = layout.SetBufferSize(size);
  if (!layout.Buffer()) tookMemory = memory_->AttachNewBuffer(layout, BufferMode::kHeap);
  CompleteInstallation(layout, false, true);
  return tookMemory;
}

// The use comes last, so that an installation that raises leaves none behind.
void CDriver::CompleteInstallation(CImageLayout2D& layout, bool autoDelete, bool addUse) const {
  CBuffer* const buffer = layout.Buffer();
  if (!buffer) throw ENoBufferAvailable();  // no pool is active yet
  buffer->SetAutoDelete(autoDelete);
  memoryInit_->InitBufferMemory(layout);
  if (addUse) buffer->AddUse();
}

bool CDriver::InstallBuffer(CProcHead& request, CImageLayout2D*& layout,
                            TImageBufferPixelFormat format, int width, int height,
                            bool autoDelete) {
  const auto installIn = [&](CImageLayout2D& target) {
    return InstallBuffer(target, format, width, height, autoDelete, BufferMode::kHeap, true);
  };
  CImageLayout2D* const userLayout = request.UserLayout();
  if (!userLayout) return installIn(*layout);

  if (request.IsUserBufferInstalled()) {
    // It may hold this step's input. The buffer step will copy the final image back into it.
    Log().writeError(
        "%s: Internal error: The driver tried to install a user supplied buffer more than once for "
        "the current acquisition into request number %d.\n",
        "qx::CDriver::InstallBuffer", request.Number());
  } else if (request.negotiation.outstandingOutputBuffers > 0) {
    --request.negotiation.outstandingOutputBuffers;
  } else {
    try {
      const bool tookMemory = installIn(*userLayout);
      request.MarkUserBufferInstalled();
      layout = userLayout;
      return tookMemory;
    } catch (const EMaxBufferSizeExceeded&) {
      // Failing the step would deliver its input as a good image. Whether the final image fits is
      // for the buffer step to say.
    }
  }
  return installIn(*layout);
}

bool CDriver::InstallDestinationBuffer(CProcHead& request, CImageLayout2D*& layout,
                                       TImageBufferPixelFormat format, int width, int height) {
  const bool autoDelete = Optimization() == ImageProcessingOptimization::kMinimizeMemoryUsage;
  return InstallBuffer(request, layout, format, width, height, autoDelete);
}

bool CDriver::CanAllocateBuffer(BufferMode mode) const { return memory_->CanAllocateBuffer(mode); }

std::uint32_t CDriver::GetBufferAlignment(BufferMode mode) const {
  return memory_->GetBufferAlignment(mode);
}

void CDriver::SetPoolBlockSize(int size) { memory_->SetPoolBlockSize(size); }

}  // namespace qx
