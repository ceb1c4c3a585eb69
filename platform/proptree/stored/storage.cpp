/*
 * Keeps the text of a stored list under a name: in a file, in the registry or in the memory of
 * this process. StorageFor picks the place from the flags, and callers then work through the
 * Storage interface alone. A failed access leaves as a Failure with kErrCantAccessData, whose text
 * gives the system's reason or says that nothing is stored under the name.
 */
#include "proptree/stored/storage.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>

#include "os/files.h"
#include "os/registry.h"
#include "proptree/failure.h"
#include "qx/prop_handling.h"

namespace qx::proptree {
namespace {

// A default error code tests as false, so a caller that passes none gets kNotStoredReason.
[[noreturn]] void ThrowCantAccess(const std::string& name, std::error_code error = {}) {
  throw Failure{kErrCantAccessData, "Can't access data '" + name +
                                        "': " + (error ? error.message() : kNotStoredReason)};
}

// The first of a file's folders that is missing, which is the one that could not be made.
std::filesystem::path MissingFolderOf(const std::filesystem::path& file) {
  const std::filesystem::path missing = os::FirstMissingFolder(file.parent_path());
  // The search runs after the failure, so it may find nothing missing; the file's own folder is
  // named then.
  return missing.empty() ? file.parent_path() : missing;
}

class FileStorage : public Storage {
 public:
  // Only a plain file is read: a FIFO would block, a device might never end. Nor is a text read
  // that no list could have written.
  std::string Read(const std::string& name) const override {
    std::error_code error;
    auto text = os::ReadPlainFile(PathOf(name), &error, os::kLargestStoredFile);
    if (!text) ThrowCantAccess(PathOf(name), error);
    return std::move(*text);
  }

  void Write(const std::string& name, const std::string& text) const override {
    const std::string path = PathOf(name);
    // Done as a step of its own so that a failure can name the folder at fault, not just the file.
    if (const auto error = os::CreateParentFolders(path)) {
      throw Failure{kErrCantAccessData, "Can't access data '" + path + "': the folder '" +
                                            MissingFolderOf(path).string() +
                                            "' can't be made: " + error.message()};
    }
    if (const auto error = os::ReplaceFile(path, text)) ThrowCantAccess(path, error);
  }

  void Remove(const std::string& name) const override {
    std::error_code error;
    // For a file that does not exist, remove returns false and leaves `error` clear, so the
    // message is kNotStoredReason; any other failure brings the system's text.
    if (!std::filesystem::remove(PathOf(name), error)) ThrowCantAccess(PathOf(name), error);
  }

 private:
  // Reading, writing and removing all go through here, so one name leads to the same file in each.
  static std::string PathOf(const std::string& name) {
    return os::AppendDefaultExtension(name, ".xml");
  }
};

// A setting is a value of the root key. Sub-keys are left to the driver's setting hierarchies.
class RegistryStorage : public Storage {
 public:
  explicit RegistryStorage(StorageScope scope)
      : root_(scope == StorageScope::kSystem ? os::RegistryRoot::kLocalMachine
                                             : os::RegistryRoot::kCurrentUser) {}

  std::string Read(const std::string& name) const override {
    std::error_code error;
    const auto key = os::RegistryKey::Open(root_, kSettingsRootKey, &error);
    auto text = key ? key->ReadValue(name, &error) : std::nullopt;
    // An absent name gets the same short reason as in the other storages; other errors go to Fail,
    // which describes them in detail.
    if (!text && error == std::errc::no_such_file_or_directory) ThrowCantAccess(name);
    if (!text) Fail(name, os::RegistryAccess::kRead, error);
    return std::move(*text);
  }

  void Write(const std::string& name, const std::string& text) const override {
    std::error_code error;
    const auto key = os::RegistryKey::Create(root_, kSettingsRootKey, &error);
    // Replaces the error of Create only if there is a key, so Fail is given the error of the step
    // that went wrong.
    if (key) error = key->WriteValue(name, text);
    if (!key || error) Fail(name, os::RegistryAccess::kWrite, error);
  }

  void Remove(const std::string& name) const override {
    const auto key = os::RegistryKey::Open(root_, kSettingsRootKey);
    if (!key || !key->DeleteValue(name)) ThrowCantAccess(name);
  }

 private:
  // Names the file or folder below QX_HOME that failed, not only the setting.
  [[noreturn]] void Fail(const std::string& name, os::RegistryAccess access,
                         std::error_code error) const {
    throw Failure{kErrCantAccessData,
                  "Can't access data '" + name + "': " +
                      os::DescribeRegistryFailure(root_, kSettingsRootKey, name, access, error)};
  }

  const os::RegistryRoot root_;
};

class KeptTextStorage : public Storage {
 public:
  std::string Read(const std::string& name) const override {
    const std::lock_guard lock(mutex_);
    const auto found = texts_.find(name);
    if (found == texts_.end()) ThrowCantAccess(name);
    // The returned copy is made before the lock is released, so a Write on another thread cannot
    // disturb it.
    return found->second;
  }

  void Write(const std::string& name, const std::string& text) const override {
    const std::lock_guard lock(mutex_);
    texts_[name] = text;
  }

  void Remove(const std::string& name) const override {
    const std::lock_guard lock(mutex_);
    if (texts_.erase(name) == 0) ThrowCantAccess(name);
  }

 private:
  // Static because StorageFor makes a new object for each call: a text written through one must be
  // found through the next. The texts are gone when the process ends.
  static inline std::mutex mutex_;
  static inline std::map<std::string, std::string> texts_;
};

}  // namespace

// With both flags set, the registry wins; with neither, the text goes to a file. The scope matters
// to the registry alone.
std::unique_ptr<Storage> StorageFor(StorageFlags flags, StorageScope scope) {
  if (flags & kStoreInRegistry) return std::make_unique<RegistryStorage>(scope);
  if (flags & kStoreAsText) return std::make_unique<KeptTextStorage>();
  return std::make_unique<FileStorage>();
}

}  // namespace qx::proptree
