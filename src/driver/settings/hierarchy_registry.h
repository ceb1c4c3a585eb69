// The setting hierarchy in the registry: below "<setting>_SettingHierarchy" lies the key "Base",
// and below each key one for every setting based on it.
#pragma once

#include <string>

#include "driver/settings/hierarchy_map.h"
#include "os/registry.h"
#include "qx/handles.h"
#include "runtime/log/log_writer.h"

namespace qx {

class SettingHierarchyProcessorImpl {
 public:
  explicit SettingHierarchyProcessorImpl(const LogMsgWriter& log) : log_(log) {}

  // Replaces the whole tree and, where `text` is given, the setting's XML text, all in one step.
  // These two raise ECantAccessData.
  void store(const std::string& setting, const HierarchyMap& hierarchy, StorageFlags flags,
             StorageScope scope, const std::string* text = nullptr) const;
  HierarchyMap query(const std::string& setting, StorageScope scope) const;
  // The XML text of the setting itself: empty when there is none.
  static std::string ReadSettingText(const std::string& setting, StorageScope scope);
  // In the user's scope. False when there was none.
  bool deleteHierarchy(const std::string& setting) const;

 private:
  void doStore(const HierarchyMap& hierarchy, const std::string& name,
               const os::RegistryKey& parentKey, os::KeyLifetime lifetime) const;

  const LogMsgWriter& log_;
};

}  // namespace qx
