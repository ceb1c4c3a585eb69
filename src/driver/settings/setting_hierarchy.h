// Stores, beside a saved setting, which of its acquisition settings is based on which, and reads
// that back: in the registry as a tree of keys, otherwise as a table inside the setting's XML.
// It keeps no state, so any thread may use one.
#pragma once

#include <functional>
#include <string>

#include "driver/settings/hierarchy_map.h"
#include "qx/handles.h"
#include "runtime/log/log_writer.h"

namespace qx {

// The operations raise ECantAccessData when the store cannot be reached.
class SettingHierarchyProcessor {
 public:
  explicit SettingHierarchyProcessor(const LogMsgWriter& log) : log_(log) {}

  // To be called right after the setting was saved. Only what leads to "Base" is stored; an empty
  // map changes nothing.
  void store(const std::string& setting, const HierarchyMap& hierarchy, StorageFlags flags,
             StorageScope scope) const;
  // Saves the setting through `saveValues` and stores its hierarchy, so that a process killed
  // meanwhile leaves both old or both new. In the registry the setting's text and its tree of keys
  // are written in one step; a permanent hierarchy is in the text too, where it outranks the keys.
  using SaveValues = std::function<void(const std::string& name, StorageFlags flags)>;
  void StoreWithValues(const std::string& setting, const HierarchyMap& hierarchy,
                       StorageFlags flags, StorageScope scope, const SaveValues& saveValues) const;
  // Empty when none was stored. Of damaged XML it gives what precedes the damage.
  HierarchyMap query(const std::string& setting, StorageFlags flags, StorageScope scope) const;

  static std::string FileFromName(const std::string& setting);

 private:
  void StoreInFile(const std::string& path, const std::string& table) const;

  const LogMsgWriter& log_;
};

}  // namespace qx
