// The lists that an application creates by name: acquisition settings, and the request controls
// that choose among them. Beyond the tree it keeps only a count of the loads that replaced the
// settings and the lock against them, so any thread may call it; ReplaceDerivedSettings wants
// both that lock and the chain lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <shared_mutex>
#include <span>
#include <string>

#include "driver/driver_lists.h"
#include "driver/settings/hierarchy_map.h"
#include "runtime/log/log_writer.h"

namespace qx {

// The "BasedOn" of a setting that is derived from the template.
inline constexpr char kBasedOnTemplate[] = "Default";

class NamedSettings {
 public:
  // Creates "BasedOn", the template of the request controls, and the two published methods.
  NamedSettings(const DriverLists& lists, int resultQueueCount, const LogMsgWriter& log);

  const LogMsgWriter& Log() const { return log_; }

  // An empty source means the template. Request controls use the setting made from that, until
  // they are told otherwise.
  CComponentRef CreateSetting(const std::string& name, const std::string& basedOn) const;
  CComponentRef CreateRequestControl(const std::string& name, const std::string& source) const;

  HierarchyMap Hierarchy() const;
  // Deletes every setting but the first, and creates those of the hierarchy. Each request control,
  // and each request's "SettingUsed", stays on the setting of the same name, or falls back to the
  // first. Call it under the chain lock, so that no step reads a setting meanwhile, and with the
  // replacement lock held exclusively until the new settings have their stored values.
  void ReplaceDerivedSettings(const HierarchyMap& hierarchy);
  // Shared while a request is bound to its setting and prepared. Taken with no other lock held.
  std::shared_mutex& ReplacementLock() const { return replacementLock_; }
  // Grows with each replacement, once the request controls are renewed. A request prepared before
  // then takes the setting of the same name through SettingNamed.
  std::uint32_t Replacements() const { return replacements_.load(std::memory_order_acquire); }
  // Or the first setting, when there is none of that name.
  CComponentRef SettingNamed(const std::string& name) const;

  // Runs the change handlers of the step that depends on the camera, in all settings, or in
  // `setting` and those derived from it.
  void PulseSettingAttr26(CComponentRef setting = {}) const;

 private:
  using Creator = CComponentRef (NamedSettings::*)(const std::string&, const std::string&) const;

  // Makes a setting known to the request controls and to the requests' "SettingUsed".
  void OfferSetting(CComponentRef setting) const;
  void WithdrawSettings() const;
  CComponentRef SettingUsed() const;
  // The names of the settings that a replacement deletes, by their handles.
  using SettingNames = std::map<int, std::string>;
  void RenewSettingsUsed(const SettingNames& replaced) const;
  void CreateSettingsFromHierarchy(const HierarchyMap& hierarchy, const std::string& parent) const;
  // Throws ECantAllocateNewList, and leaves the tree as it was, unless `more` settings more than
  // there are fit in the tree. `asked` is the number of settings that a load asks for.
  void RequireRoomFor(std::size_t more, std::size_t asked) const;
  int DriverCreateSetting(std::span<UParam> params);
  int DriverCreateRequestControl(std::span<UParam> params);
  int CreateForHost(Creator create, std::span<UParam> params, const char* function,
                    const char* missingSourceText) const;
  int DriverRequestControlPropChanged(CComponentRef mode);

  const DriverLists& lists_;
  const LogMsgWriter& log_;
  CComponentRef controlTemplate_;
  std::atomic<std::uint32_t> replacements_{0};
  mutable std::shared_mutex replacementLock_;
};

}  // namespace qx
