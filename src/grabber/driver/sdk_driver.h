// The two layers between the driver core and the driver of one board family: what every frame
// grabber has, and the order in which one that is reached through the SDK is set up and released.
#pragma once

#include <cstdint>

#include "driver/driver.h"
#include "grabber/funcobj/grabber_func_obj.h"
#include "grabber/sdk/sdk_binding.h"

namespace qx {

class CGrabberDriver : public CDriver {
 protected:
  // Creates the two lists of camera descriptions, the published and the hidden one.
  explicit CGrabberDriver(DeviceBase& device);

  void CreateInfoFeatures(CComponentRef requestTemplate, RequestInfoItems& items) override;
  void GetDeviceListNames(std::vector<std::string>& names) const final;
};

class CqxSDKDriver : public CGrabberDriver {
 public:
  ~CqxSDKDriver() override { ReleaseSDK(); }

 protected:
  CqxSDKDriver(DeviceBase& device, const std::string& libraryName, const std::string& initFunction);

  // The set-up, once the chain is built on `board`. It opens the board and starts the worker.
  void Init(CGrabberFuncObj& board);
  // Ends every thread that uses the board; it is closed with the binding. May be called again.
  void ReleaseSDK();

  virtual void CreateDeprecatedFeatures(CComponentRef deviceSpecificData) = 0;
  // Opens the SDK's device.
  virtual void InitializeHW() = 0;

  // For the init table's "SetLogDevice"; its context is the driver's log writer.
  static void LogCallback(void* context, const char* message);

  CQxSDK sdk_;

 private:
  void SetUp(CGrabberFuncObj& board);
  void UpdateCustomStatistics(TRequestResult, const CProcHead*, bool reset) final;
};

}  // namespace qx
