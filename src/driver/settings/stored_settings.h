// Saves and loads a device's settings, its "System" list and its document file, and publishes all
// of that in "Methods". It keeps no state, and runs on the thread that calls a method or opens the
// device. The operations return 0 or an error code.
#pragma once

#include <span>
#include <string>

#include "driver/driver_lists.h"
#include "runtime/exceptions.h"
#include "runtime/log/log_writer.h"

namespace qx {

class DeviceBase;
class NamedSettings;
class ProcessingChain;

// The flags with which the library is asked whether a setting exists: only its place.
constexpr StorageFlags GetSettingStorageFlags(StorageFlags flags) {
  if (flags & kStoreInRegistry) return kStoreInRegistry | (flags & kStoreRaw);
  return flags & kStoreAsText ? kStoreAsText : kStoreInFile;
}

class StoredSettings {
 public:
  StoredSettings(const DriverLists& lists, const DeviceBase& device, NamedSettings& settings,
                 ProcessingChain& chain);

  const LogMsgWriter& Log() const { return log_; }

  // Loads the first of the device's, the product's, the family's and the default setting that is
  // stored, and notes its name in "LoadedSettings". The steps are not updated.
  void AutoLoadSettings() const;
  int LoadSystem(const std::string& name) const;

 private:
  // Where a setting is stored.
  struct Place {
    std::string name;
    StorageFlags flags = kStoreInRegistry;
    StorageScope scope = StorageScope::kUser;
  };
  enum class UpdateSteps { kNo, kYes };

  int SaveSettings(const Place& place) const;
  int LoadSettings(const Place& place, UpdateSteps update) const;
  int LoadWithoutHierarchy(const Place& place, UpdateSteps update) const;
  void LoadValues(CComponentRef list, const Place& place, UpdateSteps update) const;
  std::string LoadFirstStored() const;
  bool AutoLoadSettingsStage(const std::string& name, const char* label) const;
  // Tells on the log and the host why a setting that the open looks for could not be loaded, from
  // the code and the last error of the failed load.
  void WarnUnlessNotStored(const char* function, const std::string& name, int code) const;
  int SaveSystem(const std::string& name) const;
  int SaveDocFile(const char* file) const;
  int LoadDocFile(const char* file) const;
  // What merely is not stored goes to the last error, but not into the log.
  int ReportLoadFailure(const char* function, int code, const std::string& text) const;
  // For the settings at `place`, which could not be loaded.
  int ReportSettingsLoadFailure(const Place& place, const Eqx& error) const;

  // The published methods.
  int DriverSaveSettings(std::span<UParam> params) const;
  int DriverLoadSettings(std::span<UParam> params) const;
  int DriverSaveSettingsToDefault() const;
  int DriverLoadSettingsFromDefault() const;
  int DriverSaveSystemToDefault() const;
  template <int (StoredSettings::*kOperation)(const char*) const>
  int WithFileName(std::span<UParam> params) const;
  // 0 when the parameters are a name, flags and a scope, which `place` then receives.
  int ReadPlace(const char* function, std::span<const UParam> params, Place& place) const;

  const DriverLists& lists_;
  const DeviceBase& device_;
  const LogMsgWriter& log_;
  NamedSettings& settings_;
  ProcessingChain& chain_;
};

}  // namespace qx
