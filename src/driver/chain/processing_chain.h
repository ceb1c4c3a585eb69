// Owns a device's steps, links them and runs them. It is assembled while the device is opened, and
// its shape is constant afterwards.
//
// The chain lock lets one thread at a time run or update the steps. Of the driver's locks only the
// settings' replacement lock (NamedSettings) comes before it.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "driver/chain/buffer_func.h"
#include "driver/chain/device_func_obj.h"
#include "driver/chain/step_description.h"
#include "qx/function_ref.h"

namespace qx {

class ProcessingChain {
 public:
  explicit ProcessingChain(CDriver& owner) : owner_(owner) {}

  CDriver& Owner() const { return owner_; }

  // ---- Assembly, in this order ----

  // Also creates the lists of the setting template that the steps fill.
  void Create(std::unique_ptr<CDeviceFuncObj> deviceObject, std::span<const StepDescription> steps);
  // A record that makes no sense is logged.
  void InsertCustomFuncObject(FuncObjInsertion insertion);
  void NumberSteps();

  // ---- Once it is assembled ----

  CDeviceFuncObj& DeviceObject() const { return *device_; }
  CFuncObj& BufferStep() const { return *buffer_; }

  int Prepare(CProcHead& request) { return tail_->Prepare(request); }
  // See CDriver::RunSteps.
  void Run(CFuncObj& first, CProcHead& request);

  bool HasDeviceObject() const { return device_ != nullptr; }
  // Undetermined until there is a device object.
  CameraFormat GetCameraFormat(CComponentRef setting) const {
    return device_ ? device_->GetCameraFormat(setting) : CameraFormat::kUndetermined;
  }

  // ---- For every step, in the order of their ids; also while it is incomplete ----

  void UpdateFuncObjRequestCount(std::size_t count);
  void UpdateAll();
  // Takes the chain lock: call it with no other lock held.
  void WhileNoStepRuns(FunctionRef<void()> change);
  void CloseAll();
  void DeleteAll();

 private:
  // False when `run` returns false or raises; an exception is logged.
  bool TryRun(FunctionRef<bool()> run) const;
  void FindTail();
  void LogCorruption() const;

  CDriver& owner_;
  std::map<ChainPosition, std::unique_ptr<CFuncObj>> steps_;
  // Those whose insertion failed. They stay because their change handlers may be called.
  std::vector<std::unique_ptr<CFuncObj>> unregistered_;
  CDeviceFuncObj* device_ = nullptr;
  CBufferFunc* buffer_ = nullptr;
  CFuncObj* tail_ = nullptr;
  std::mutex chainLock_;
};

}  // namespace qx
