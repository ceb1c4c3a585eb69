#include "driver/settings/stored_settings.h"

#include <mutex>
#include <utility>

#include "driver/chain/processing_chain.h"
#include "driver/device/device_base.h"
#include "driver/settings/hierarchy_registry.h"
#include "driver/settings/named_settings.h"
#include "driver/settings/setting_hierarchy.h"
#include "runtime/property/method_bridge.h"
#include "runtime/text.h"

namespace qx {
namespace {

constexpr char kNoParameters[] = "No parameters specified";

std::string SystemKey(const std::string& name) { return name + "_SYS"; }

// 0 when the setting exists.
int FindStored(const std::string& name, StorageFlags flags, StorageScope scope) {
  return qxPropLoadSetting(name.c_str(), GetSettingStorageFlags(flags), scope);
}

// `action` ends where the name follows.
std::string FailureText(const char* action, const std::string& name, const Eqx& error) {
  return sprintfToString("%s %s. Message: %s(%d)", action, name.c_str(), error.what(),
                         error.getErrorCode());
}

}  // namespace

StoredSettings::StoredSettings(const DriverLists& lists, const DeviceBase& device,
                               NamedSettings& settings, ProcessingChain& chain)
    : lists_(lists), device_(device), log_(device.Log()), settings_(settings), chain_(chain) {
  using namespace method_entry;
  using Self = StoredSettings;
  const CComponentRef list = lists.methods;
  AddMethod<&Self::WithFileName<&Self::LoadDocFile>>(
      list, *this, {.index = kLoadDocFile, .name = "LoadDocFile@is"});
  AddMethod<&Self::DriverLoadSettings>(list, *this,
                                       {.index = kLoadSettings, .name = "LoadSettings@isii"});
  AddMethod<&Self::DriverLoadSettingsFromDefault>(
      list, *this, {.index = kLoadSettingsFromDefault, .name = "LoadSettingsFromDefault@i"});
  AddMethod<&Self::WithFileName<&Self::SaveDocFile>>(
      list, *this, {.index = kSaveDocFile, .name = "SaveDocFile@is"});
  AddMethod<&Self::DriverSaveSettings>(list, *this,
                                       {.index = kSaveSettings, .name = "SaveSettings@isii"});
  AddMethod<&Self::DriverSaveSettingsToDefault>(
      list, *this, {.index = kSaveSettingsToDefault, .name = "SaveSettingsToDefault@i"});
  AddMethod<&Self::DriverSaveSystemToDefault>(
      list, *this, {.index = kSaveSystemToDefault, .name = "SaveSystemToDefault@i"});
}

// ---- Settings ----

int StoredSettings::SaveSettings(const Place& place) const {
  const auto& [name, flags, scope] = place;
  try {
    const auto saveValues = [&](const std::string& to, StorageFlags how) {
      chain_.DeviceObject().SaveSetting(lists_.driverData, to, how, place.scope);
    };
    if (const HierarchyMap hierarchy = settings_.Hierarchy(); hierarchy.size() > 1) {
      SettingHierarchyProcessor(log_).StoreWithValues(name, hierarchy, flags, scope, saveValues);
    } else {
      saveValues(name, flags);
    }
    return kNoError;
  } catch (const Eqx& error) {
    return ReportError(
        log_, "qx::CDriver::SaveSettings", error.getErrorCode(),
        sprintfToString("Failed to save settings to %s(%d/%d). Message: %s(%d)", name.c_str(),
                        flags, static_cast<int>(scope), error.what(), error.getErrorCode()));
  }
}

int StoredSettings::LoadSettings(const Place& place, UpdateSteps update) const {
  const auto& [name, flags, scope] = place;
  if (const int code = FindStored(name, flags, scope); code != kNoError) return code;
  try {
    const HierarchyMap hierarchy = SettingHierarchyProcessor(log_).query(name, flags, scope);
    // Until their stored values are in, the new settings hold those of their parents.
    std::unique_lock replacing(settings_.ReplacementLock(), std::defer_lock);
    if (hierarchy.size() > 1) {
      replacing.lock();
      chain_.WhileNoStepRuns([&] { settings_.ReplaceDerivedSettings(hierarchy); });
    }
    LoadValues(lists_.driverData, place, update);
    return kNoError;
  } catch (const ECantAllocateNewList& error) {
    return ReportSettingsLoadFailure(place, error);
  } catch (const Eqx& error) {
    const int code = error.getErrorCode();
    return code == kErrCantAccessData ? LoadWithoutHierarchy(place, update) : code;
  }
}

int StoredSettings::ReportSettingsLoadFailure(const Place& place, const Eqx& error) const {
  return ReportLoadFailure(
      "qx::CDriver::LoadSettings", error.getErrorCode(),
      sprintfToString("Failed to load settings from %s(0x%08x/0x%08x). Message: %s(%d)",
                      place.name.c_str(), place.flags, static_cast<unsigned>(place.scope),
                      error.what(), error.getErrorCode()));
}

// What is stored without a hierarchy is taken to be the acquisition settings alone.
int StoredSettings::LoadWithoutHierarchy(const Place& place, UpdateSteps update) const {
  const auto& [name, flags, scope] = place;
  if (const int code = FindStored(name, flags, scope); code != kNoError) return code;
  try {
    LoadValues(lists_.settings, place, update);
    return kNoError;
  } catch (const Eqx& error) {
    return ReportSettingsLoadFailure(place, error);
  }
}

void StoredSettings::LoadValues(CComponentRef list, const Place& place, UpdateSteps update) const {
  chain_.DeviceObject().LoadSetting(list, place.name, place.flags | kIgnoreLimitErrors,
                                    place.scope);
  WarnOfLoadOmissions(log_, "qx::CDriver::LoadSettings", place.name);
  if (update == UpdateSteps::kYes) chain_.UpdateAll();
}

int StoredSettings::ReportLoadFailure(const char* function, int code,
                                      const std::string& text) const {
  return code == kErrCantAccessData ? SetLastError(code, text)
                                    : ReportError(log_, function, code, text);
}

// ---- The automatic load ----

void StoredSettings::AutoLoadSettings() const {
  const std::string loaded = LoadFirstStored();
  lists_.info.Child(driver_info_entry::kLoadedSettings).WriteString(loaded);
}

std::string StoredSettings::LoadFirstStored() const {
  constexpr char kFunction[] = "qx::CDriver::AutoLoadSettings";
  constexpr char kNothingLoaded[] = "none";
  const auto mode = device_.Entry(device_entry::kLoadSettings).ReadAs<LoadSettingsMode>();
  if (mode != LoadSettingsMode::kAuto) {
    log_.writeAlways("%s: No settings restored. Using Driver default.\n", kFunction);
    return kNothingLoaded;
  }
  const std::pair<const char*, std::string> stages[] = {{"Device", device_.Serial()},
                                                        {"Product", device_.Product()},
                                                        {"Product family", device_.Family()},
                                                        {"Default", kDefaultSettingName}};
  for (const auto& [label, name] : stages) {
    if (AutoLoadSettingsStage(name, label)) return name;
  }
  log_.writeAlways("%s: No settings found. Using Driver default.\n", kFunction);
  return kNothingLoaded;
}

bool StoredSettings::AutoLoadSettingsStage(const std::string& name, const char* label) const {
  constexpr char kFunction[] = "qx::CDriver::AutoLoadSettingsStage";
  const auto restore = [&](StorageScope scope, const char* message) {
    SetLastError(kNoError, "");
    if (const int code = LoadSettings({.name = name, .scope = scope}, UpdateSteps::kNo)) {
      WarnUnlessNotStored(kFunction, name, code);
      return false;
    }
    log_.writeAlways(message, kFunction, label, name.c_str());
    return true;
  };
  return restore(StorageScope::kUser, "%s: %s specific setting with user scope restored(%s).\n") ||
         restore(StorageScope::kSystem,
                 "%s: %s specific setting with system wide scope restored(%s).\n");
}

// Only a setting that is not stored at all is passed over without a word.
void StoredSettings::WarnUnlessNotStored(const char* function, const std::string& name,
                                         int code) const {
  int lastCode = kNoError;
  const std::string reason = GetLastPropHandlingError(lastCode);
  if (code == kErrCantAccessData && reason.ends_with(kNotStoredReason)) return;
  NoteWarning(log_, function,
              "The stored setting '" + name + "' could not be loaded, and is passed over: " +
                  (lastCode == code && !reason.empty() ? reason : "code " + std::to_string(code)));
}

// ---- The "System" list and document files ----

int StoredSettings::SaveSystem(const std::string& name) const {
  const std::string key = SystemKey(name);
  try {
    lists_.system.SaveToFile(key, kStoreInRegistry, StorageScope::kUser);
    return kNoError;
  } catch (const Eqx& error) {
    return ReportError(log_, "qx::CDriver::SaveSystem", error.getErrorCode(),
                       FailureText("Failed to save system settings to", key, error));
  }
}

int StoredSettings::LoadSystem(const std::string& name) const {
  const std::string key = SystemKey(name);
  SetLastError(kNoError, "");
  if (const int code = FindStored(key, kStoreInRegistry, StorageScope::kUser)) {
    WarnUnlessNotStored("qx::CDriver::LoadSystem", key, code);
    return code;
  }
  try {
    lists_.system.LoadFromFile(key, kStoreInRegistry, StorageScope::kUser);
    WarnOfLoadOmissions(log_, "qx::CDriver::LoadSystem", key);
    return kNoError;
  } catch (const Eqx& error) {
    WarnOfLoadOmissions(log_, "qx::CDriver::LoadSystem", key);
    if (error.getErrorCode() == kErrCantAccessData) {
      WarnUnlessNotStored("qx::CDriver::LoadSystem", key, kErrCantAccessData);
      return kErrCantAccessData;
    }
    return ReportError(log_, "qx::CDriver::LoadSystem", error.getErrorCode(),
                       FailureText("Failed to load system settings from", name, error));
  }
}

int StoredSettings::SaveDocFile(const char* file) const {
  try {
    lists_.hidden.SaveToFile(file, kDocumentFile, StorageScope::kSystem);
    return kNoError;
  } catch (const Eqx& error) {
    return ReportError(log_, "qx::CDriver::SaveDocFile", error.getErrorCode(),
                       FailureText("Failed to store doc file to", file, error));
  }
}

int StoredSettings::LoadDocFile(const char* file) const {
  try {
    lists_.hidden.LoadFromFile(file, kDocumentFile, StorageScope::kSystem);
    WarnOfLoadOmissions(log_, "qx::CDriver::LoadDocFile", file);
    return kNoError;
  } catch (const Eqx& error) {
    WarnOfLoadOmissions(log_, "qx::CDriver::LoadDocFile", file);
    return ReportLoadFailure("qx::CDriver::LoadDocFile", error.getErrorCode(),
                             FailureText("Failed to load doc file to", file, error));
  }
}

// ---- The published methods ----

int StoredSettings::ReadPlace(const char* function, std::span<const UParam> params,
                              Place& place) const {
  enum Param { kName, kFlags, kScope, kParamCount };
  if (!params.data() || (!params.empty() && !TextOf(params[kName]))) {
    return ReportError(log_, function, kErrBadParameter, kNoParameters);
  }
  if (params.size() != kParamCount) {
    return ReportError(log_, function, kErrBadParameterCount,
                       sprintfToString("Invalid parameter count(got: %d, need: %d)",
                                       static_cast<int>(params.size()), kParamCount));
  }
  place = {TextOf(params[kName]), params[kFlags].value.As<StorageFlags>(),
           params[kScope].value.As<StorageScope>()};
  return kNoError;
}

int StoredSettings::DriverSaveSettings(std::span<UParam> params) const {
  Place place;
  const int code = ReadPlace("qx::DriverSaveSettings", params, place);
  return code != kNoError ? code : SaveSettings(place);
}

int StoredSettings::DriverLoadSettings(std::span<UParam> params) const {
  Place place;
  const int code = ReadPlace("qx::DriverLoadSettings", params, place);
  return code != kNoError ? code : LoadSettings(place, UpdateSteps::kYes);
}

int StoredSettings::DriverSaveSettingsToDefault() const {
  if (const int code = SaveSettings({.name = device_.Family()}); code != kNoError) return code;
  // The device's own setting would be loaded in preference to the family's, so it goes: last, so
  // that a process killed meanwhile still finds one of the two.
  const std::string serial = device_.Serial();
  qxPropSaveSetting(serial.c_str(), kStoreInRegistry, StorageScope::kUser);
  SettingHierarchyProcessorImpl(log_).deleteHierarchy(serial);
  return kNoError;
}

int StoredSettings::DriverLoadSettingsFromDefault() const {
  return LoadSettings({.name = device_.Family()}, UpdateSteps::kYes);
}

int StoredSettings::DriverSaveSystemToDefault() const { return SaveSystem(device_.Family()); }

template <int (StoredSettings::*kOperation)(const char*) const>
int StoredSettings::WithFileName(std::span<UParam> params) const {
  if (!params.data()) return SetLastError(kErrBadParameter, kNoParameters);
  if (params.empty()) return bridge::ReportParameterCount(log_, 0, 1);
  const char* file = TextOf(params.front());
  return file ? (this->*kOperation)(file) : bridge::ReportNullText(log_);
}

}  // namespace qx
