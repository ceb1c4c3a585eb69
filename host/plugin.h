// A loaded driver and the devices it has found. A process has one at a time. The driver stays
// loaded until this object and every device opened through it are gone. Any thread may call; the
// driver's exports are called one at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/component.h"
#include "host/device.h"

namespace qx::host {

class Plugin {
 public:
  static constexpr char kDefaultFile[] = "qxOKRANfg.so";

  // Loads the driver, looking beside the program first, and enumerates.
  explicit Plugin(const std::string& file = kDefaultFile);

  // Looks for new boards. Returns the number of boards that the driver has seen, and throws what
  // the driver gave as the cause when it could not look.
  int Enumerate() const;

  // The devices' entries, each named by its serial number.
  std::vector<Component> Devices() const;
  // An empty serial means the first device.
  Component FindDevice(std::string_view serial = {}) const;
  // Refuses with kErrDeviceInUse a device that is open already.
  Device Open(std::string_view serial = {}) const;

  // The list in which the driver keeps what belongs to no device.
  Component LibraryFeatures() const;

 private:
  struct Driver;
  std::shared_ptr<Driver> driver_;
};

}  // namespace qx::host
