// Moves the processing to a thread of its own, so that the device never waits for it. When only the
// latest image is to be processed, the older ones of a backlog go straight to the buffer step.
#pragma once

#include "driver/request/queue.h"
#include "imageproc/steps/image_proc_func.h"
#include "runtime/thread/thread.h"

namespace qx {

class CDecouplerFunc final : public CImageProcFunc {
 public:
  CDecouplerFunc(CDriver& owner, CFuncObj& bypassTarget);

  // Only queues the request.
  int Execute(CProcHead& request) override;
  bool HandsOverToOwnThread() const override { return true; }
  // Processes what is still queued, and refuses requests from then on.
  void Close() override { thread_.Stop(); }

 private:
  using CRequestQueue = CQueue<CProcHead*>;

  void ProcessQueue(std::stop_token stop);
  bool MayBypass(const CProcHead& request) const;

  CFuncObj& bypassTarget_;
  CRequestQueue queue_;
  CThread thread_;
};

}  // namespace qx
