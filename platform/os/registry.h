// The registry: two trees of keys with named values, kept as folders and files under QX_HOME.
//
// Names may hold any bytes and ignore the case of ASCII letters. Each operation takes effect as a
// whole or not at all, so threads and processes need no lock, and a killed writer leaves either the
// old or the new state. A RegistryTransaction does the same for several changes to one key.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "os/files.h"

namespace qx::os {

class RegistryTransaction;

enum class RegistryRoot { kLocalMachine, kCurrentUser };

enum class KeyLifetime {
  kPermanent,
  kVolatile,  // gone, with everything below it, once the machine has restarted
};

enum class RegistryAccess { kRead, kWrite };

// For a message on an access to the key `path` or its value `value` that failed with `error`: the
// folder or file below QX_HOME that it failed on, and why, as in "the folder '/home/u/qx/registry'
// can't be made: Permission denied". That is the first folder of the key that is missing, else the
// value's file or, without a value, the key's folder.
std::string DescribeRegistryFailure(RegistryRoot root, std::string_view path,
                                    std::string_view value, RegistryAccess access,
                                    std::error_code error);

// Names a key; holds nothing open. Where no key or value is returned, `error` receives the reason,
// which for a missing one is std::errc::no_such_file_or_directory. A key's folder that has lost the
// file with its name is a key all the same, which CreateSubKey() completes.
class RegistryKey {
 public:
  // `path` is key names joined by backslashes. Create() makes those that are missing, permanent.
  static std::optional<RegistryKey> Open(RegistryRoot root, std::string_view path,
                                         std::error_code* error = nullptr);
  static std::optional<RegistryKey> Create(RegistryRoot root, std::string_view path,
                                           std::error_code* error = nullptr);

  // `name` is one key's name, in which a backslash is a character like any other. A key that exists
  // already keeps its spelling and its lifetime.
  std::optional<RegistryKey> OpenSubKey(std::string_view name,
                                        std::error_code* error = nullptr) const;
  std::optional<RegistryKey> CreateSubKey(std::string_view name,
                                          KeyLifetime lifetime = KeyLifetime::kPermanent,
                                          std::error_code* error = nullptr) const;
  // Deletes it with everything below it. False when it is missing or cannot be deleted.
  bool DeleteSubKey(std::string_view name) const;
  // As spelled when they were created, in byte order.
  std::vector<std::string> SubKeyNames() const;

  // A value is any bytes. What is no plain file of a sane size is refused before it is read.
  std::optional<std::string> ReadValue(std::string_view name,
                                       std::error_code* error = nullptr) const;
  [[nodiscard]] std::error_code WriteValue(std::string_view name, std::string_view bytes) const;
  bool DeleteValue(std::string_view name) const;

 private:
  friend class RegistryTransaction;

  explicit RegistryKey(std::filesystem::path folder) : folder_(std::move(folder)) {}

  std::filesystem::path folder_;
};

// Values and whole sub-keys of one key that are written apart and take effect together: a reader
// finds all of them or none, also when the writer is killed during the commit. One thread builds
// it; commits to one key, from any process, wait for each other.
class RegistryTransaction {
 public:
  explicit RegistryTransaction(const RegistryKey& key);
  RegistryTransaction(const RegistryTransaction&) = delete;
  RegistryTransaction& operator=(const RegistryTransaction&) = delete;
  // Drops what was not committed.
  ~RegistryTransaction();

  // An empty key, filled by the usual calls, that replaces the sub-key of that name with all
  // below it.
  std::optional<RegistryKey> ReplaceSubKey(std::string_view name, KeyLifetime lifetime,
                                           std::error_code* error = nullptr) const;
  [[nodiscard]] std::error_code WriteValue(std::string_view name, std::string_view bytes) const;

  // After a failure the key is as it was, or is completed by the next access to it.
  [[nodiscard]] std::error_code Commit();

 private:
  // Held locked while it lives, so that no cleaner takes it for a killed writer's.
  static LockedTemporary CreateDraft(const std::filesystem::path& key, std::error_code& error);

  const std::filesystem::path key_;
  std::error_code error_;
  const LockedTemporary draftLock_;
  const RegistryKey draft_;
  bool isCommitted_ = false;
};

}  // namespace qx::os
