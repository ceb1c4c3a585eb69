// Finds the boards and owns their entries. Only the thread that calls the driver's exports uses it.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "driver/device/device_base.h"

namespace qx {

class DeviceEnumerator {
 public:
  using DeviceMap = std::map<std::string, std::unique_ptr<DeviceBase>>;  // by serial number

  DeviceEnumerator(CComponentRef hostDeviceList, LogMsgWriter& log);
  virtual ~DeviceEnumerator();
  DeviceEnumerator(const DeviceEnumerator&) = delete;
  DeviceEnumerator& operator=(const DeviceEnumerator&) = delete;

  // Adds the boards that are not known yet, and returns how many there are.
  virtual int Enumerate() = 0;

  // Creates "Callbacks" in the library-wide feature list; kErrNoLibWideFeatures when the host has
  // handed over none.
  virtual int RegisterLibWideFeatures(const LogMsgWriter& log);

  LogMsgWriter& Log() const { return log_; }
  CComponentRef HostDeviceList() const { return hostDeviceList_; }
  // Invalid unless RegisterLibWideFeatures has succeeded.
  CComponentRef LibWideCallbackList() const { return callbacks_; }
  const DeviceMap& Devices() const { return devices_; }

 protected:
  // A serial number that is known keeps its entry.
  void AddDevice(std::unique_ptr<DeviceBase> device);

 private:
  const CComponentRef hostDeviceList_;
  LogMsgWriter& log_;
  CComponentRef callbacks_;
  DeviceMap devices_;
};

}  // namespace qx
