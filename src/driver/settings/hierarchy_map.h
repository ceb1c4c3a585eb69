// The family tree of a device's acquisition settings, and what its two stored forms share.
#pragma once

#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "runtime/exceptions.h"

namespace qx {

// The root of the tree. The first request control has the same name.
inline constexpr char kBaseSettingName[] = "Base";

// From a setting's name to that of the setting it is based on. Read back, the root's is empty.
using HierarchyMap = std::map<std::string, std::string>;

// The settings based directly on `parent`, in ascending order. The root is never among them: each
// name has one parent, so a descent from the root could loop only through the root itself.
inline std::vector<std::string> SettingsBasedOn(const HierarchyMap& hierarchy,
                                                const std::string& parent) {
  std::vector<std::string> names;
  for (const auto& [name, basedOn] : hierarchy) {
    if (basedOn == parent && name != kBaseSettingName) names.push_back(name);
  }
  return names;
}

[[noreturn]] inline void ThrowCantAccessData(const std::string& name) {
  throw ECantAccessData("Can't access data '" + name + "'");
}

[[noreturn]] inline void ThrowCantAccessData(const std::string& name, std::error_code reason) {
  throw ECantAccessData("Can't access data '" + name + "': " + reason.message());
}

}  // namespace qx
