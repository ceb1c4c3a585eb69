// A key is a folder "<name>.key" and a value a file "<name>.value", the names in lower case and
// escaped. In a key's folder the file "name" holds its true spelling and, for a volatile key, the
// file "boot" tells in which run of the machine it was made.
//
// A transaction is put together in a temporary folder of its key, which a rename makes the key's
// folder ".committed": from then on it stands. Its entries are then moved into the key, under the
// key's named lock; whoever next finds the folder, because its writer was killed, moves the rest.
#include "os/registry.h"

#include <algorithm>
#include <mutex>

#include "os/files.h"
#include "os/named_lock.h"

namespace qx::os {
namespace {

namespace fs = std::filesystem;

constexpr char kKeyExtension[] = ".key";
constexpr char kValueExtension[] = ".value";
constexpr char kNameFile[] = "name";
constexpr char kBootFile[] = "boot";
constexpr char kCommittedFolder[] = ".committed";

fs::path RootFolder(RegistryRoot root) {
  return HomeFolder() / "registry" / (root == RegistryRoot::kLocalMachine ? "machine" : "user");
}

std::string FileName(std::string_view name, const char* extension) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  }
  return EscapeFileName(folded) + extension;
}

std::vector<std::string_view> KeyNames(std::string_view path) {
  std::vector<std::string_view> names;
  for (std::size_t start = 0; start < path.size();) {
    const std::size_t end = std::min(path.find('\\', start), path.size());
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// A file of a key's folder. What is no plain file of a sane size, whoever put it there, is refused
// before it is read.
std::optional<std::string> ReadStored(const fs::path& file, std::error_code* error = nullptr) {
  return ReadPlainFile(file, error, kLargestStoredFile);
}

std::string BootId() { return ReadFile("/proc/sys/kernel/random/boot_id").value_or(""); }

bool HasExpired(const fs::path& key) {
  const auto boot = ReadStored(key / kBootFile);
  return boot && *boot != BootId();
}

// A key appears whole, so a folder without its name file is damage: a lost file, or an older
// writer. It is the key all the same, with its values; only its spelling is lost.
std::error_code CheckKey(const fs::path& key) {
  std::error_code error;
  ReadStored(key / kNameFile, &error);
  std::error_code ignored;
  if (error == std::errc::no_such_file_or_directory && fs::is_directory(key, ignored)) {
    error.clear();
  }
  if (!error && HasExpired(key)) return std::make_error_code(std::errc::no_such_file_or_directory);
  return error;
}

// Gives a key that has lost its name file a new one, so that it is listed again.
std::error_code CompleteKey(const fs::path& key, std::string_view name) {
  std::error_code error;
  if (fs::exists(key / kNameFile, error) || error) return error;
  return ReplaceFile(key / kNameFile, name);
}

// The key appears by a rename, so that nobody sees it half made.
std::error_code MakeKey(const fs::path& key, std::string_view name, KeyLifetime lifetime) {
  std::error_code error;
  const std::optional<LockedTemporary> locked =
      CreateLockedTemporaryIn(key.parent_path(), error, TemporaryKind::kFolder);
  if (!locked) return error;
  const fs::path& draft = locked->path;
  error = ReplaceFile(draft / kNameFile, name);
  if (!error && lifetime == KeyLifetime::kVolatile)
    error = ReplaceFile(draft / kBootFile, BootId());
  if (!error) fs::rename(draft, key, error);
  if (!error) return {};

  std::error_code ignored;
  fs::remove_all(draft, ignored);
  const bool madeByAnother = !CheckKey(key);
  return madeByAnother ? std::error_code() : error;
}

// Likewise it disappears by a rename, to a name that any cleaner may remove.
bool RemoveKey(const fs::path& key) {
  const fs::path doomed = UnlockedTemporaryPathIn(key.parent_path());
  std::error_code error;
  fs::rename(key, doomed, error);
  if (error) return false;
  fs::remove_all(doomed, error);
  return true;
}

NamedLock CommitLock(const fs::path& key) { return NamedLock("registry commit " + key.string()); }

// The caller holds the key's commit lock.
std::error_code MoveCommitted(const fs::path& key) {
  const fs::path committed = key / kCommittedFolder;
  std::vector<fs::path> entries;
  std::error_code error;
  for (fs::directory_iterator entry(committed, error), end; entry != end; entry.increment(error)) {
    entries.push_back(entry->path().filename());
  }
  if (error) return error == std::errc::no_such_file_or_directory ? std::error_code() : error;
  for (const fs::path& name : entries) {
    if (fs::is_directory(committed / name, error)) RemoveKey(key / name);
    fs::rename(committed / name, key / name, error);
    if (error) return error;
  }
  fs::remove(committed, error);
  return error;
}

// Every access to a key first completes a commit that its writer did not finish.
void Settle(const fs::path& key) {
  std::error_code error;
  if (!fs::exists(key / kCommittedFolder, error)) return;
  NamedLock lock = CommitLock(key);
  const std::lock_guard guard(lock);
  MoveCommitted(key);
}

bool Succeeded(std::error_code result, std::error_code* error) {
  if (error) *error = result;
  return !result;
}

}  // namespace

std::string DescribeRegistryFailure(RegistryRoot root, std::string_view path,
                                    std::string_view value, RegistryAccess access,
                                    std::error_code error) {
  const bool writing = access == RegistryAccess::kWrite;
  const auto reasonOf = [&](std::error_code failure) {
    std::string reason =
        failure == std::errc::not_supported ? "not a plain file" : failure.message();
    if (!writing && failure == std::errc::file_too_large) {
      reason += ", over the " + std::to_string(kLargestStoredFile >> 20) +
                " MiB that a stored file may hold";
    }
    return reason;
  };
  const auto missingFolder = [&](const fs::path& missing) {
    return "the folder '" + missing.string() + "' can't be " + (writing ? "made" : "read") + ": " +
           reasonOf(error);
  };
  fs::path key = RootFolder(root);
  if (const fs::path missing = FirstMissingFolder(key); !missing.empty()) {
    return missingFolder(missing);
  }
  for (const std::string_view name : KeyNames(path)) {
    key /= FileName(name, kKeyExtension);
    if (const fs::path missing = FirstMissingFolder(key); !missing.empty()) {
      return missingFolder(missing);
    }
    // A key whose name cannot be read is neither opened nor made anew.
    std::error_code nameError;
    if (!ReadStored(key / kNameFile, &nameError) &&
        nameError != std::errc::no_such_file_or_directory) {
      return "the file '" + (key / kNameFile).string() + "' can't be read: " + reasonOf(nameError);
    }
  }
  const std::string place = value.empty()
                                ? "the folder '" + key.string()
                                : "the file '" + (key / FileName(value, kValueExtension)).string();
  return place + "' can't be " + (writing ? "written" : "read") + ": " + reasonOf(error);
}

std::optional<RegistryKey> RegistryKey::Open(RegistryRoot root, std::string_view path,
                                             std::error_code* error) {
  std::optional key = RegistryKey(RootFolder(root));
  for (const std::string_view name : KeyNames(path)) {
    if (key) key = key->OpenSubKey(name, error);
  }
  return key;
}

std::optional<RegistryKey> RegistryKey::Create(RegistryRoot root, std::string_view path,
                                               std::error_code* error) {
  std::optional key = RegistryKey(RootFolder(root));
  std::error_code result;
  fs::create_directories(key->folder_, result);
  if (!Succeeded(result, error)) return std::nullopt;
  for (const std::string_view name : KeyNames(path)) {
    if (key) key = key->CreateSubKey(name, KeyLifetime::kPermanent, error);
  }
  return key;
}

std::optional<RegistryKey> RegistryKey::OpenSubKey(std::string_view name,
                                                   std::error_code* error) const {
  Settle(folder_);
  const fs::path key = folder_ / FileName(name, kKeyExtension);
  if (!Succeeded(CheckKey(key), error)) return std::nullopt;
  return RegistryKey(key);
}

std::optional<RegistryKey> RegistryKey::CreateSubKey(std::string_view name, KeyLifetime lifetime,
                                                     std::error_code* error) const {
  if (auto existing = OpenSubKey(name, error)) {
    if (!Succeeded(CompleteKey(existing->folder_, name), error)) return std::nullopt;
    return existing;
  }
  const fs::path key = folder_ / FileName(name, kKeyExtension);
  if (HasExpired(key)) RemoveKey(key);
  if (!Succeeded(MakeKey(key, name, lifetime), error)) return std::nullopt;
  return RegistryKey(key);
}

bool RegistryKey::DeleteSubKey(std::string_view name) const {
  const auto key = OpenSubKey(name);
  return key && RemoveKey(key->folder_);
}

std::vector<std::string> RegistryKey::SubKeyNames() const {
  Settle(folder_);
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator entry(folder_, error), end; entry != end; entry.increment(error)) {
    const fs::path& key = entry->path();
    if (!key.native().ends_with(kKeyExtension) || HasExpired(key)) continue;
    if (auto name = ReadStored(key / kNameFile)) names.push_back(std::move(*name));
  }
  std::ranges::sort(names);
  return names;
}

std::optional<std::string> RegistryKey::ReadValue(std::string_view name,
                                                  std::error_code* error) const {
  Settle(folder_);
  return ReadStored(folder_ / FileName(name, kValueExtension), error);
}

std::error_code RegistryKey::WriteValue(std::string_view name, std::string_view bytes) const {
  Settle(folder_);
  return ReplaceFile(folder_ / FileName(name, kValueExtension), bytes);
}

bool RegistryKey::DeleteValue(std::string_view name) const {
  Settle(folder_);
  std::error_code ignored;
  return fs::remove(folder_ / FileName(name, kValueExtension), ignored);
}

RegistryTransaction::RegistryTransaction(const RegistryKey& key)
    : key_(key.folder_), draftLock_(CreateDraft(key_, error_)), draft_(draftLock_.path) {}

LockedTemporary RegistryTransaction::CreateDraft(const fs::path& key, std::error_code& error) {
  RemoveUnlockedTemporaries(key);
  std::optional<LockedTemporary> draft =
      CreateLockedTemporaryIn(key, error, TemporaryKind::kFolder);
  return draft ? std::move(*draft) : LockedTemporary{};
}

RegistryTransaction::~RegistryTransaction() {
  std::error_code ignored;
  if (!isCommitted_) fs::remove_all(draft_.folder_, ignored);
}

std::optional<RegistryKey> RegistryTransaction::ReplaceSubKey(std::string_view name,
                                                              KeyLifetime lifetime,
                                                              std::error_code* error) const {
  if (!Succeeded(error_, error)) return std::nullopt;
  return draft_.CreateSubKey(name, lifetime, error);
}

std::error_code RegistryTransaction::WriteValue(std::string_view name,
                                                std::string_view bytes) const {
  return error_ ? error_ : draft_.WriteValue(name, bytes);
}

std::error_code RegistryTransaction::Commit() {
  if (error_) return error_;
  NamedLock lock = CommitLock(key_);
  const std::lock_guard guard(lock);
  if (const std::error_code error = MoveCommitted(key_)) return error;  // a killed writer's
  std::error_code error;
  fs::rename(draft_.folder_, key_ / kCommittedFolder, error);
  if (error) return error;
  isCommitted_ = true;
  return MoveCommitted(key_);
}

}  // namespace qx::os
