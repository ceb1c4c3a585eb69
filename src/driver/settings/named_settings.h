// The lists that an application creates by name: acquisition settings, and the request controls
// that choose among them. It keeps no state outside the tree, so any thread may call it.
#pragma once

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
  // Deletes every setting but the first, and creates those of the hierarchy. Each request control
  // stays on the setting of the same name, or falls back to the first.
  void ReplaceDerivedSettings(const HierarchyMap& hierarchy) const;

  // Runs the change handlers of the step that depends on the camera, in all settings.
  void PulseSettingAttr26() const;

 private:
  using Creator = CComponentRef (NamedSettings::*)(const std::string&, const std::string&) const;

  // Makes a setting known to the request controls and to the requests' "SettingUsed".
  void OfferSetting(CComponentRef setting) const;
  void WithdrawSettings() const;
  CComponentRef SettingUsed() const;
  void CreateSettingsFromHierarchy(const HierarchyMap& hierarchy, const std::string& parent) const;
  int DriverCreateSetting(std::span<UParam> params);
  int DriverCreateRequestControl(std::span<UParam> params);
  int CreateForHost(Creator create, std::span<UParam> params, const char* function,
                    const char* missingSourceText) const;
  int DriverRequestControlPropChanged(CComponentRef mode);

  const DriverLists& lists_;
  const LogMsgWriter& log_;
  CComponentRef controlTemplate_;
};

}  // namespace qx
