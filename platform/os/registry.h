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

namespace qx::os {

class RegistryTransaction;

enum class RegistryRoot { kLocalMachine, kCurrentUser };

enum class KeyLifetime {
  kPermanent,
  kVolatile,  // gone, with everything below it, once the machine has restarted
};

// Names a key; holds nothing open. Where no key is returned, `error` receives the reason, which for
// a missing key is std::errc::no_such_file_or_directory.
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

  // A value is any bytes.
  std::optional<std::string> ReadValue(std::string_view name) const;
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
  const std::filesystem::path key_;
  const RegistryKey draft_;
  std::error_code error_;
  bool isCommitted_ = false;
};

}  // namespace qx::os
