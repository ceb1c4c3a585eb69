/*
 * Loads a driver library, resolves its exports and gives it lists in the property tree to work
 * with. The shared Driver holds all state: the module, the function pointers, the lists and the
 * entries now open. The constructor hands over the feature list and then enumerates; Open() finds
 * an entry below the device list, initialises it and returns a Device whose closing function
 * shares the Driver. One mutex covers enumeration, opening and closing.
 */
#include "host/plugin.h"

#include <mutex>
#include <set>

#include "os/module.h"
#include "qx/driver_exports.h"
#include "qx/prop_handling.h"

namespace qx::host {
namespace {

// The new list has no parent until it is registered, so a failed registration deletes it before
// the code is checked.
Component AddList(Component parent, const char* name) {
  HComponent list = kInvalidHandle;
  parent.Check(qxPropCreateList(&list, name, 0, kReadWrite));
  HComponent entry = kInvalidHandle;
  const int code = qxPropRegisterComponent(parent.Handle(), list, kAnyIndex, &entry);
  if (code != kNoError) qxPropDeleteList(list);
  parent.Check(code);
  return Component(entry);
}

// The host's own list below the root.
struct HostLists {
  HostLists() = default;
  HostLists(const HostLists&) = delete;
  ~HostLists() { qxPropDeleteList(top.Handle()); }

  // The top comes first because the initialisers of the other two lists add to it.
  const Component top = AddList(Component(kRootHandle), "Host");
  const Component devices = AddList(top, "Devices");
  const Component features = AddList(top, "LibraryFeatures");
};

}  // namespace

// Members go in reverse order: the lists after DriverEnumClose, and the library last.
struct Plugin::Driver {
  explicit Driver(const std::string& file) : file(file), module(file) {}
  ~Driver() { enumClose(); }

  template <typename Function>
  Function* Export(const char* name) const {
    // A library that did not load is reported here, by the first member that asks for an export.
    // The constructor then never completes, so ~Driver() does not run and cannot call an enumClose
    // that was not found.
    if (!module.IsLoaded()) throw Error(kErrLibraryNotFound, file, module.LoadError());
    void* address = module.FindSymbol(name);
    if (!address) throw Error(kErrSymbolNotFound, file, std::string("It does not export ") + name);
    return reinterpret_cast<Function*>(address);
  }

  const std::string file;
  const os::Module module;
  decltype(&DriverSetParam) setParam = Export<decltype(DriverSetParam)>("DriverSetParam");
  decltype(&DriverEnum) enumerate = Export<decltype(DriverEnum)>("DriverEnum");
  decltype(&DriverInit) init = Export<decltype(DriverInit)>("DriverInit");
  decltype(&DriverClose) close = Export<decltype(DriverClose)>("DriverClose");
  decltype(&DriverEnumClose) enumClose = Export<decltype(DriverEnumClose)>("DriverEnumClose");
  // Made after the exports are resolved, so a library that lacks one leaves no lists behind in the
  // tree.
  const HostLists lists;
  std::mutex mutex;           // The exports must be called one at a time. Guards `open` too.
  std::set<HComponent> open;  // The entries of the devices that are open.
};

Plugin::Plugin(const std::string& file) : driver_(std::make_shared<Driver>(file)) {
  const UParam features = UParam::Handle(LibraryFeatures().Handle());
  const int code = driver_->setParam(0, kParamLibWideFeatureList, &features, 1);
  if (code != kNoError) throw Error(code, file, "It refuses the library-wide feature list");
  Enumerate();
}

int Plugin::Enumerate() const {
  const std::lock_guard lock(driver_->mutex);
  // Cleared so that an error from an earlier call is not taken for this one's. With 0 boards and
  // no error set the result is 0; with 2 boards the last error is not looked at.
  qxPropSetLastError(kNoError, "");
  const int boards = driver_->enumerate(driver_->lists.devices.Handle());
  // A failure also returns 0: only its last error tells it from a rack without boards.
  if (const int code = boards == 0 ? LastErrorCode() : kNoError; code != kNoError) {
    throw Error(code, driver_->file, LastErrorText(code));
  }
  return boards;
}

std::vector<Component> Plugin::Devices() const { return driver_->lists.devices.Entries(); }

Component Plugin::LibraryFeatures() const { return driver_->lists.features; }

Component Plugin::FindDevice(std::string_view serial) const {
  std::string serials;
  for (const Component device : Devices()) {
    if (serial.empty() || device.Name() == serial) return device;
    serials += ' ' + device.Name();
  }
  if (serials.empty()) throw Error(kErrComponentNotFound, driver_->file, "It has found no device");
  throw Error(kErrComponentNotFound, std::string(serial), "No such device; there are" + serials);
}

Device Plugin::Open(std::string_view serial) const {
  const Component entry = FindDevice(serial);
  HComponent driverData = kInvalidHandle;
  {
    const std::lock_guard lock(driver_->mutex);
    // The driver would refuse too, but with a reason from inside its tree.
    if (driver_->open.contains(entry.Handle())) {
      throw Error(kErrDeviceInUse, entry.Name(), "The device is already open in this process");
    }
    qxPropSetLastError(kNoError, "");
    if (const int code = driver_->init(entry.Handle(), &driverData); code != kNoError) {
      const std::string text = LastErrorText(code);
      throw Error(code, entry.Name(), text);
    }
    driver_->open.insert(entry.Handle());
  }
  return Device(entry, Component(driverData), [driver = driver_, entry, driverData] {
    // Close and erase share one lock, so an Open() of the same device finds it either still open
    // or fully closed.
    const std::lock_guard lock(driver->mutex);
    driver->close(driverData);
    driver->open.erase(entry.Handle());
  });
}

}  // namespace qx::host
