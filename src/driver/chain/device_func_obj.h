// The device end of the chain: all that the core and the steps know of the hardware. Every default
// is a harmless nothing or "not available".
//
// The worker hands a capture to Execute, which returns at once. The request comes back through
// CDriver::RunSteps when there is an image, and through CDriver::PostRequestDone otherwise.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "driver/chain/func_obj.h"

namespace qx {

enum class CameraFormat { kUndetermined = 0, kMono = 1, kBayer = 2, kRGB = 4 };

// Which matrix corrects a sensor's colours.
enum class ColorCorrectionCode { kUser = 0x11000, kDeviceSpecific = 0x12000 };

// kStatisticsReset: what the device has counted for the statistics so far is forgotten.
enum class DeviceControlCode { kAbortAllRequests = 4, kStatisticsReset };

class CDeviceFuncObj : public CFuncObj {
 public:
  struct CDeviceFuncData : CFuncObjData {
    CImageLayout2D captureLayout;
    CImageLayout2D queryLayout;  // what QueryOutputFormatExecute hands to the steps
  };

  // Without a device that captures, kErrNotAvailable.
  int QueryOutputFormatExecute(CProcHead& request) override;

  // On the worker's thread.
  virtual int DeviceControl(DeviceControlCode, std::span<const int> /*arguments*/) { return 0; }
  virtual void DiscardRequest(CProcHead&) {}
  virtual void AllRequestsProcessed() {}

  // On the application's threads.
  // Shows an event's "QueueDepth" only while it notifies.
  virtual int EventSettingsChanged();
  // What the camera selected in that setting delivers.
  virtual CameraFormat GetCameraFormat(CComponentRef setting) = 0;
  virtual ColorCorrectionCode GetColorCorrectionCode() const { return ColorCorrectionCode::kUser; }
  virtual void ReleaseUserBuffer(CProcHead&) {}
  virtual void SaveSetting(CComponentRef list, const std::string& name, StorageFlags flags,
                           StorageScope scope) {
    list.SaveToFile(name, flags, scope);
  }
  virtual void LoadSetting(CComponentRef list, const std::string& name, StorageFlags flags,
                           StorageScope scope) {
    list.LoadFromFile(name, flags | kIgnoreLimitErrors, scope);
  }

  // For a device that can keep the coordinates of its defective pixels itself.
  virtual bool HasDefectivePixelStorage() const { return false; }
  // Without such storage both refuse with kErrNotAvailable.
  virtual int ReadDefectivePixelData(std::vector<int>& x, std::vector<int>& y);
  virtual int WriteDefectivePixelData(std::span<const int> x, std::span<const int> y);

 protected:
  explicit CDeviceFuncObj(CDriver& owner) : CFuncObj(owner, "Device") {}
};

}  // namespace qx
