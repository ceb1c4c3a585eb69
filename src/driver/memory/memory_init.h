// The "MemoryInit" list, and the filling of freshly installed buffers that it asks for: a debugging
// aid that shows which bytes nobody wrote. Any thread may fill while another changes the list.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "driver/driver_lists.h"
#include "driver/image/image_layout.h"
#include "runtime/property/method_bridge.h"

namespace qx {

class MemoryInit {
 public:
  // Creates the list in the "System" template.
  MemoryInit(const DriverLists& lists, const LogMsgWriter& log);

  const LogMsgWriter& Log() const { return log_; }

  // While the feature is off, this only tests a flag.
  void InitBufferMemory(const CImageLayout2D& layout) const;

 private:
  struct Filling;

  int MemoryInitFeatureChanged(CComponentRef changed);
  int MemoryInitPatternLoad(CalledMethod method);
  int ReportFailure(const char* function, const Eqx& error) const;

  const LogMsgWriter& log_;
  std::atomic<bool> enabled_ = false;
  mutable std::mutex mutex_;  // guards the pointer; a fill keeps its own copy of it
  std::shared_ptr<const Filling> filling_;
};

}  // namespace qx
