// The "System" list's hold on the running driver. Its handler runs on the thread that changed the
// list; any thread may ask for the values that it copied.
#pragma once

#include <atomic>

#include "driver/driver.h"

namespace qx {

class SystemSettings {
 public:
  // Fills the "System" template, all but "MemoryInit".
  SystemSettings(const DriverLists& lists, const DeviceBase& device, RequestPool& requests,
                 Worker& worker);

  const LogMsgWriter& Log() const { return log_; }

  // Applies the list, now and after each later change.
  void Activate();

  ImageProcessingOptimization Optimization() const { return optimization_; }
  ImageProcessingMode ProcessingMode() const { return processingMode_; }

 private:
  int UpdateSystemSettings();

  const DriverLists& lists_;
  const LogMsgWriter& log_;
  RequestPool& requests_;
  Worker& worker_;
  CComponentRef handler_;
  std::atomic<ImageProcessingOptimization> optimization_ =
      ImageProcessingOptimization::kMinimizeMemoryUsage;
  std::atomic<ImageProcessingMode> processingMode_ = ImageProcessingMode::kDefault;
};

}  // namespace qx
