// A device's "UserData" list: the table in the board's non-volatile memory, for the application to
// edit. Nothing reaches the board before "WriteUserDataToHardware@i".
//
// Its methods and its handler run on the application's threads, whether or not the device is open.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "driver/device/device_base.h"
#include "driver/user_data/user_data_entry.h"
#include "qx/function_ref.h"
#include "runtime/property/method_bridge.h"
#include "runtime/property/scopes.h"

namespace qx {

class UserDataList {
 public:
  // The list and its handler exist for as long as this object.
  UserDataList(DeviceBase& device, std::span<const std::uint8_t> block);

  LogMsgWriter& Log() const { return device_.Log(); }

 private:
  void AddMethods();
  void AddMemoryProperties();
  std::vector<UserDataRecord> InterpretUserData(std::span<const std::uint8_t> block) const;
  CComponentRef AddUserDataEntryList(const UserDataRecord& record, bool validated);

  // What the library calls.
  int CreateUserDataEntry(UParam* newHandle);
  int DeleteUserDataEntry(int index);
  int WriteUserDataToHardware();
  int UpdateUserData();
  static std::intptr_t DeviceDeleteUserDataEntry(HComponent method, std::size_t paramCount,
                                                 const UParam* context, std::size_t contextCount,
                                                 UParam* params) noexcept;
  static int DeviceValidateUserDataCallback(HComponent name, const UParam* values,
                                            std::size_t count, const UParam* context) noexcept;

  int ValidateUserData(CComponentRef name, std::span<const UParam> values) const;
  // With their stored passwords; nothing when one of those is missing.
  std::optional<std::vector<UserDataRecord>> RecordsOf(std::span<const UserDataEntry> entries);
  int WriteBlock(std::span<const std::uint8_t> block, std::span<const UserDataEntry> entries);
  void UpdateUserDataMemoryConsumed() const;
  std::vector<UserDataEntry> Entries() const;
  // Null when the entry was not made here.
  std::string* StoredPassword(const UserDataEntry& entry);
  void SetUpdateResult(HWUpdateResult result) const;
  // Runs `body` under the lock; an exception is reported and becomes `failureCode`.
  int Guarded(const char* function, int failureCode, FunctionRef<int()> body);

  DeviceBase& device_;
  std::recursive_mutex mutex_;                   // the methods set off the handler
  std::map<HComponent, std::string> passwords_;  // by the entry's list
  const PropertyCallback nameValidation_;
  const OwnedComponent list_;
  const CComponentRef entries_;
  std::optional<OwnedComponent> updateHandler_;
};

}  // namespace qx
