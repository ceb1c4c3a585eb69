/*
 * Gives the steps their shared tools: data per request slot, the running of a filter, and the
 * narrowing of pixel formats. Slot data is created lazily under a mutex of its own, because
 * Prepare may ask for it on several threads at once.
 */
#include "driver/chain/func_obj.h"

#include <algorithm>

#include "driver/chain/destination_format.h"
#include "driver/driver.h"
#include "runtime/text.h"

namespace qx {

LogMsgWriter& CFuncObj::Log() const { return owner_.Log(); }

// A slot's data is made and destroyed outside the lock, since that may take others.
CFuncObj::CFuncObjData* CFuncObj::GetData(int slot) {
  if (slot < kLayoutRequestNumber) return nullptr;
  const auto place = [&]() -> std::unique_ptr<CFuncObjData>& {
    if (slot == kLayoutRequestNumber) return layoutRequestData_;
    // Growing the vector moves the owning pointers but not the data, so pointers handed out
    // earlier stay valid.
    if (slot >= std::ssize(slots_)) slots_.resize(slot + 1);
    return slots_[slot];
  };
  {
    const std::lock_guard lock(slotsMutex_);
    if (CFuncObjData* data = place().get()) return data;
  }
  std::unique_ptr<CFuncObjData> created = CreateData();
  const std::lock_guard lock(slotsMutex_);
  // Another thread may have filled the slot in the meantime. Its data wins, and ours is destroyed
  // after the lock is released, as it was declared before the lock.
  if (!place()) place() = std::move(created);
  return place().get();
}

void CFuncObj::SetRequestCount(std::size_t count) {
  // Declared before the lock, so the surplus data is destroyed after the unlock.
  std::vector<std::unique_ptr<CFuncObjData>> surplus;
  const std::lock_guard lock(slotsMutex_);
  if (count < slots_.size()) {
    std::move(slots_.begin() + count, slots_.end(), std::back_inserter(surplus));
  }
  slots_.resize(count);
}

void CFuncObj::ExecuteFilter(CProcHead& request, ImageFilter& filter) {
  const auto [image, result] = filter.Execute(owner_, request, request.layout);
  request.layout = image;
  request.RecordStepResult(stepNumber_, result);
}

CComponentRef CFuncObj::GetCallbackList() const { return owner_.GetCallbackList(); }

CComponentRef CFuncObj::GetSettingList() const {
  return owner_.Lists().settingTemplate.Child(setting_entry::kImageProcessing);
}

void CFuncObj::SetSupportedFormats(CProcHead& request, PixelFormatSet accepted) {
  // The remaining formats keep their order of preference; the list may end up empty.
  std::erase_if(request.negotiation.preferredFormats,
                [=](TImageBufferPixelFormat format) { return !accepted.Contains(format); });
}

bool CFuncObj::IsYUV422PackedSupported(const CProcHead& request) {
  return std::ranges::count(request.negotiation.preferredFormats, ibpfYUV422Packed) > 0;
}

TImageBufferPixelFormat CFuncObj::ToBufferFormat(int destinationFormat) {
  const auto* row =
      std::ranges::find(kDestinationFormats, destinationFormat, &DestinationFormat::code);
  // Code 6 gives ibpfMono10, while 11 has no row and raises.
  if (row != std::end(kDestinationFormats)) return row->format;
  throw EInternalError(sprintfToString("Invalid input format detected in function %s(%d).\n",
                                       "qx::CFuncObj::ToBufferFormat", destinationFormat),
                       kErrExceptionCaught);
}

}  // namespace qx
