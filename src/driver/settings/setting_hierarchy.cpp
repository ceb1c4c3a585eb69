#include "driver/settings/setting_hierarchy.h"

#include <filesystem>
#include <system_error>

#include "driver/settings/hierarchy_registry.h"
#include "driver/settings/hierarchy_xml.h"
#include "os/files.h"
#include "qx/prop_handling.h"

namespace qx {
namespace {

std::string ReadSettingData(const std::string& setting) {
  std::size_t size = 0;
  if (qxPropQuerySettingData(setting.c_str(), nullptr, &size) != kNoError) {
    ThrowCantAccessData(setting);
  }
  std::string text(size, '\0');
  if (qxPropQuerySettingData(setting.c_str(), text.data(), &size) != kNoError) {
    ThrowCantAccessData(setting);
  }
  return text.c_str();
}

void StoreInKeptText(const std::string& setting, const std::string& table) {
  std::string text = ReadSettingData(setting);
  if (InsertBeforeSecondPropList(text, table) &&
      qxPropStoreSettingData(setting.c_str(), text.data(), text.size()) != kNoError) {
    ThrowCantAccessData(setting);
  }
}

// Whether the file was opened, and moving its bytes failed.
bool IsTransferError(std::error_code error) {
  return error == std::errc::io_error || error == std::errc::no_space_on_device ||
         error == std::errc::file_too_large || error.value() == EDQUOT;
}

// A setting that is being put together under a name of its own, and removed afterwards.
struct Draft {
  ~Draft() { qxPropSaveSetting(name.c_str(), flags, StorageScope::kUser); }

  const std::string name;
  const StorageFlags flags;
};

}  // namespace

std::string SettingHierarchyProcessor::FileFromName(const std::string& setting) {
  return os::AppendDefaultExtension(setting, ".xml");
}

void SettingHierarchyProcessor::store(const std::string& setting, const HierarchyMap& hierarchy,
                                      StorageFlags flags, StorageScope scope) const {
  if (hierarchy.empty()) return;
  if (flags & kStoreInRegistry) {
    SettingHierarchyProcessorImpl(log_).store(setting, hierarchy, flags, scope);
  } else if (flags & kStoreAsText) {
    StoreInKeptText(setting, WriteHierarchyTable(hierarchy));
  } else {
    StoreInFile(FileFromName(setting), WriteHierarchyTable(hierarchy));
  }
}

void SettingHierarchyProcessor::StoreWithValues(const std::string& setting,
                                                const HierarchyMap& hierarchy, StorageFlags flags,
                                                StorageScope scope,
                                                const SaveValues& saveValues) const {
  const auto save = [&](const std::string& name, StorageFlags how) {
    saveValues(name, how);
    store(name, hierarchy, how, scope);
  };
  if (flags & kStoreInRegistry) {
    // The text goes in with the keys, in one step. A volatile hierarchy must not outlast its keys,
    // so only a permanent one is also put into the text.
    const Draft draft{os::TemporaryPathIn({}), kStoreAsText};
    if (flags & kStoreVolatile) {
      saveValues(draft.name, draft.flags);
    } else {
      save(draft.name, draft.flags);
    }
    const std::string text = ReadSettingData(draft.name);
    SettingHierarchyProcessorImpl(log_).store(setting, hierarchy, flags, scope, &text);
  } else if (flags & kStoreAsText) {
    save(setting, flags);
  } else {
    // Put together in memory: a draft beside the file would be one more file that a cleaner of
    // another process might take for a killed writer's.
    const std::filesystem::path path = FileFromName(setting);
    const Draft draft{os::TemporaryPathIn({}), kStoreAsText};
    save(draft.name, draft.flags);
    if (const std::error_code error = os::CreateParentFolders(path)) {
      const std::filesystem::path missing = os::FirstMissingFolder(path.parent_path());
      throw ECantAccessData("Can't access data '" + path.string() + "': the folder '" +
                            (missing.empty() ? path.parent_path() : missing).string() +
                            "' can't be made: " + error.message());
    }
    if (const std::error_code error = os::ReplaceFile(path, ReadSettingData(draft.name))) {
      ThrowCantAccessData(path, error);
    }
  }
}

void SettingHierarchyProcessor::StoreInFile(const std::string& path,
                                            const std::string& table) const {
  const auto fail = [&](const char* format) {
    log_.writeError(format, "qx::SettingHierarchyProcessor::store", __LINE__, path.c_str());
    ThrowCantAccessData(path);
  };
  std::error_code error;
  std::optional<std::string> text = os::ReadPlainFile(path, &error, os::kLargestStoredFile);
  if (!text) {
    fail(IsTransferError(error) ? "%s(%d): Failed to read from file %s.\n"
                                : "%s(%d): Cannot open file %s for reading.\n");
  }
  if (!InsertBeforeSecondPropList(*text, table)) return;
  error = os::ReplaceFile(path, *text);
  if (error) {
    fail(IsTransferError(error) ? "%s(%d): Failed to write block 1 to file %s.\n"
                                : "%s(%d): Cannot open file %s for writing.\n");
  }
}

HierarchyMap SettingHierarchyProcessor::query(const std::string& setting, StorageFlags flags,
                                              StorageScope scope) const {
  SettingHierarchyXMLParser parser(log_);
  if (flags & kStoreInRegistry) {
    const std::string text = SettingHierarchyProcessorImpl::ReadSettingText(setting, scope);
    const std::string_view table = FindHierarchyTable(text);
    if (table.empty()) return SettingHierarchyProcessorImpl(log_).query(setting, scope);
    parser.Parse(std::string(table));
  } else if (flags & kStoreAsText) {
    parser.Parse(ReadSettingData(setting));
  } else if (!parser.ParseFile(FileFromName(setting))) {
    ThrowCantAccessData(setting);
  }
  if (parser.GetErrorCode() != 0) {
    log_.writeError("%s(%d): ERROR!!! XML error: %d(%s).\n", "qx::SettingHierarchyProcessor::query",
                    __LINE__, parser.GetErrorCode(), parser.GetErrorString());
  }
  return parser.Result();
}

}  // namespace qx
