/*
 * Keeps a setting hierarchy as nested registry keys and turns those keys back into a map. Writing
 * goes from store, which opens a transaction on the settings root, through doStore, which makes
 * one key and then recurses into the settings based on it; the result stands only after Commit.
 * Reading goes from query through queryKeys, which passes each key's true name down as the parent
 * of the keys inside it. The storage scope picks the registry root, except in deleteHierarchy,
 * which works for the current user.
 */
#include "driver/settings/hierarchy_registry.h"

#include "qx/prop_handling.h"
#include "runtime/system_info.h"
#include "runtime/text.h"

namespace qx {
namespace {

using os::RegistryKey;

// The registry ignores letter case and settings do not. Where the two clash, the key gets a longer
// name and holds the true one in this value.
constexpr char kTrueNameValue[] = "Name";

// A scope other than kSystem ends up in the current user's part.
os::RegistryRoot RootOf(StorageScope scope) {
  return scope == StorageScope::kSystem ? os::RegistryRoot::kLocalMachine
                                        : os::RegistryRoot::kCurrentUser;
}

// store, query and deleteHierarchy must agree on this name, or a stored tree would no longer be
// found.
std::string HierarchyKeyName(const std::string& setting) { return setting + "_SettingHierarchy"; }

// Names the file or folder below QX_HOME that failed and why, not only the key.
[[noreturn]] void ThrowCantStore(StorageScope scope, const std::string& name,
                                 std::string_view value, std::error_code error) {
  throw ECantAccessData("Can't access data '" + name + "': " +
                        os::DescribeRegistryFailure(RootOf(scope), kSettingsRootKey, value,
                                                    os::RegistryAccess::kWrite, error));
}

std::optional<RegistryKey> CreateSettingKey(const RegistryKey& parent, const std::string& name,
                                            os::KeyLifetime lifetime, std::error_code& error) {
  // With "Gain" and "gain" under one parent, "Gain" gets its own key; "gain" then finds that key
  // and becomes "gain~", with "gain" as its stored name. Only keys of the same parent can clash.
  std::string keyName = name;
  while (parent.OpenSubKey(keyName)) keyName += '~';
  auto key = parent.CreateSubKey(keyName, lifetime, &error);
  // The true name is written only where the key had to differ. If that fails, no key is returned
  // and `error` holds the reason.
  if (key && keyName != name && (error = key->WriteValue(kTrueNameValue, name))) {
    return std::nullopt;
  }
  return key;
}

void queryKeys(HierarchyMap& hierarchy, const std::string& parent, const RegistryKey& parentKey) {
  for (const std::string& keyName : parentKey.SubKeyNames()) {
    const auto key = parentKey.OpenSubKey(keyName);
    if (!key) continue;
    // Without the stored name, a lengthened key such as "gain~" would come back as a setting that
    // was never saved.
    const std::string name = key->ReadValue(kTrueNameValue).value_or(keyName);
    // The first parent found for a name is kept; a repeated name does not overwrite it.
    hierarchy.try_emplace(name, parent);
    queryKeys(hierarchy, name, *key);
  }
}

}  // namespace

void SettingHierarchyProcessorImpl::store(const std::string& setting, const HierarchyMap& hierarchy,
                                          StorageFlags flags, StorageScope scope,
                                          const std::string* text) const {
  std::error_code error;
  const auto root = RegistryKey::Create(RootOf(scope), kSettingsRootKey, &error);
  if (!root) {
    log_.writeError("%s: ERROR!!! Couldn't create root key (%s).\n",
                    "qx::SettingHierarchyProcessorImpl::store", kSettingsRootKey);
    ThrowCantStore(scope, kSettingsRootKey, {}, error);
  }
  const std::string keyName = HierarchyKeyName(setting);
  const auto lifetime =
      flags & kStoreVolatile ? os::KeyLifetime::kVolatile : os::KeyLifetime::kPermanent;
  // A process killed meanwhile leaves the old tree and text, or the new ones.
  os::RegistryTransaction transaction(*root);
  const auto key = transaction.ReplaceSubKey(keyName, lifetime, &error);
  if (!key) ThrowCantStore(scope, kSettingsRootKey + keyName, {}, error);
  // This may throw from deep inside the tree, and Commit is then not reached.
  doStore(hierarchy, kBaseSettingName, *key, lifetime);
  // With no text given, the value that ReadSettingText reads is not written here.
  if (text && (error = transaction.WriteValue(setting, *text))) {
    ThrowCantStore(scope, setting, setting, error);
  }
  if ((error = transaction.Commit())) {
    ThrowCantStore(scope, text ? setting : kSettingsRootKey + keyName, {}, error);
  }
}

void SettingHierarchyProcessorImpl::doStore(const HierarchyMap& hierarchy, const std::string& name,
                                            const RegistryKey& parentKey,
                                            os::KeyLifetime lifetime) const {
  std::error_code error;
  const auto key = CreateSettingKey(parentKey, name, lifetime, error);
  if (!key) {
    log_.writeError("%s: ERROR!!! Could not create key %s while processing setting hierarchy.\n",
                    "qx::SettingHierarchyProcessorImpl::doStore", makeXmlSafe(name).c_str());
    // A hierarchy stored without it would load other settings than were saved.
    throw ECantAccessData("Can't access data '" + name +
                          "': its key of the setting hierarchy can't be made: " + error.message());
  }
  // The key has to exist before those of the derived settings, which are made inside it. Entries
  // whose chain does not lead to Base are not reached and so not stored.
  for (const std::string& derived : SettingsBasedOn(hierarchy, name)) {
    doStore(hierarchy, derived, *key, lifetime);
  }
}

HierarchyMap SettingHierarchyProcessorImpl::query(const std::string& setting,
                                                  StorageScope scope) const {
  constexpr char kFunction[] = "qx::SettingHierarchyProcessorImpl::query";
  const auto root = RegistryKey::Open(RootOf(scope), kSettingsRootKey);
  if (!root) {
    log_.writeError("%s: ERROR!!! Could not open root key (%s).\n", kFunction, kSettingsRootKey);
    ThrowCantAccessData(kSettingsRootKey);
  }
  const std::string keyName = HierarchyKeyName(setting);
  HierarchyMap hierarchy;
  std::error_code error;
  // A missing tree is no error: the caller gets an empty map and the log a warning. Any other
  // failure to open the key raises an exception.
  if (const auto key = root->OpenSubKey(keyName, &error)) {
    // With "Gain" inside "Base", the map becomes Base with an empty parent and Gain with the
    // parent Base.
    queryKeys(hierarchy, "", *key);
  } else if (error == std::errc::no_such_file_or_directory) {
    log_.writeWarning("%s: Could not open key %s%s. System message: %s.\n", kFunction,
                      kSettingsRootKey, keyName.c_str(), GetSystemErrorText(error.value()).c_str());
  } else {
    log_.writeError("%s: ERROR!!! Could not open key %s%s. System message: %s\n", kFunction,
                    kSettingsRootKey, keyName.c_str(), GetSystemErrorText(error.value()).c_str());
    ThrowCantAccessData(kSettingsRootKey + keyName);
  }
  return hierarchy;
}

std::string SettingHierarchyProcessorImpl::ReadSettingText(const std::string& setting,
                                                           StorageScope scope) {
  // A root that can't be opened and a missing value look the same to the caller: both give an
  // empty text.
  const auto root = RegistryKey::Open(RootOf(scope), kSettingsRootKey);
  return root ? root->ReadValue(setting).value_or("") : "";
}

bool SettingHierarchyProcessorImpl::deleteHierarchy(const std::string& setting) const {
  const auto root = RegistryKey::Open(os::RegistryRoot::kCurrentUser, kSettingsRootKey);
  if (!root) {
    log_.writeWarning("%s: WARNING!!! Couldn't open root key (%s).\n",
                      "qx::SettingHierarchyProcessorImpl::deleteHierarchy", kSettingsRootKey);
  }
  // A root that can't be opened counts as nothing deleted.
  return root && root->DeleteSubKey(HierarchyKeyName(setting));
}

}  // namespace qx
