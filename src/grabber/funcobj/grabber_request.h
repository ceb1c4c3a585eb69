// The request objects of the device layer, with the information that they publish in addition.
#pragma once

#include <cstdint>

#include "driver/request/proc_head.h"
#include "grabber/cameras/camera_entries.h"

namespace qx {

namespace info_entry {
// kLineCounter takes the index right after kCameraOutputUsed, so an entry put between them would
// shift it.
enum : EntryIndex { kCameraOutputUsed = kFirstOfDevice, kLineCounter };
}

class ProcHeadFrameGrabber : public CProcHead {
 public:
  using CProcHead::CProcHead;

  void SetCameraOutputUsed(CameraOutput output) { cameraOutputUsed_ = output; }

  // Publishes kAuto unless SetCameraOutputUsed was called before.
  void UpdateRequestInfo() override {
    CProcHead::UpdateRequestInfo();
    InfoList()
        .KnownEntry(info_entry::kCameraOutputUsed)
        .WriteInt(static_cast<int>(cameraOutputUsed_));
  }

 private:
  CameraOutput cameraOutputUsed_ = CameraOutput::kAuto;
};

// COkranFuncObj::WaitForImage casts its request to this type unchecked, so each request passed
// there must be one.
class ProcHeadOKRAN final : public ProcHeadFrameGrabber {
 public:
  using ProcHeadFrameGrabber::ProcHeadFrameGrabber;

  // WaitForImage calls this after failed waits too, so a timed-out request also carries a count.
  void SetLineCount(std::uint32_t lineCount) { lineCount_ = lineCount; }

  void UpdateRequestInfo() override {
    ProcHeadFrameGrabber::UpdateRequestInfo();
    InfoList().KnownEntry(info_entry::kLineCounter).WriteInt(static_cast<int>(lineCount_));
  }

 private:
  std::uint32_t lineCount_ = 0;
};

}  // namespace qx
