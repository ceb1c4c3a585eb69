#include "driver/user_data/user_data_list.h"

#include <cinttypes>
#include <cstring>
#include <utility>

#include "runtime/property/property_builder.h"
#include "runtime/text.h"

namespace qx {
namespace {

enum Entry : EntryIndex {
  kEntries,
  kReconnectBehaviour,
  kCreateEntry,
  kDeleteEntry,
  kWriteToHardware,
  kMemoryAvailable,
  kMemoryConsumed,
};

constexpr DictEntry kReconnectBehaviours[] = {{"KeepCachedData", 0}, {"UpdateFromDeviceData", 1}};

// Applications know this figure, although the header takes two bytes more.
constexpr std::size_t kConsumedByEmptyTable = 10;
constexpr char kReservedFirstCharacters[] = "!";
constexpr char kTableCorrupted[] = "User data table corrupted";

std::string HandlerName(const DeviceBase& device) {
  return sprintfToString("%s_0x%" PRIXPTR "_UpdateUserData@i", device.Serial().c_str(),
                         reinterpret_cast<std::uintptr_t>(&device));
}

// What is wrong with a value for an entry's name; empty if nothing is.
std::string ObjectionTo(const UParam& value, int index) {
  if (value.tag != ParamTag::kString) {
    return sprintfToString("Only string input is allowed. Value %d contains data of type %d", index,
                           static_cast<int>(value.tag));
  }
  const char* text = value.value.As<const char*>();
  if (!text) return sprintfToString("Unassigned pointer detected for value %d", index);
  if (std::strspn(text, kReservedFirstCharacters) == 0) return {};
  return sprintfToString(
      "The value passed to this property is not allowed to start with any of these characters: %s",
      kReservedFirstCharacters);
}

std::string DescribeOverflow(const UserDataOverflow& overflow, const UserDataEntry& entry) {
  return sprintfToString(
      "Entry %d(%s) does not fit in the memory. Bytes needed: %d, available: %d. Skipping "
      "remaining data",
      entry.List().Index(), entry.NameProperty().ReadString().c_str(),
      static_cast<int>(overflow.needed), static_cast<int>(overflow.available));
}

}  // namespace

UserDataList::UserDataList(DeviceBase& device, std::span<const std::uint8_t> block)
    : device_(device),
      nameValidation_(DeviceValidateUserDataCallback, this),
      list_(AddList(device.GetDeviceListHandle(),
                    {.index = device_entry::kUserData,
                     .name = "UserData",
                     .doc = "This list contains non-volatile user data access features"})),
      entries_(AddList(
          list_, {.index = kEntries,
                  .name = "Entries",
                  .doc = "This list will contain individual records of non-volatile user data"})) {
  AddMethods();
  AddMemoryProperties();
  // It may lie in this very list, so it comes after the entries with fixed positions.
  updateHandler_.emplace(
      AddMethod<&UserDataList::UpdateUserData>(device.GetCallbackList(list_), *this,
                                               {.name = HandlerName(device),
                                                .flags = kReadable | kHidden,
                                                .doc = "Internal callback handler"}));

  device.OnUserDataRead(block);
  for (const UserDataRecord& record : InterpretUserData(block)) AddUserDataEntryList(record, true);
  entries_.AttachHandler(*updateHandler_);
  UpdateUserData();
}

void UserDataList::AddMethods() {
  AddMethod<&UserDataList::CreateUserDataEntry>(list_, *this,
                                                {.index = kCreateEntry,
                                                 .name = "CreateUserDataEntry@i",
                                                 .doc = "Will create a new user data entry"});
  list_
      .CreateMethod("DeleteUserDataEntry@ii", DeviceDeleteUserDataEntry, UParam::Pointer(this),
                    kReadable, kDeleteEntry)
      .SetDocString(
          "Pass the index of the entry you want to delete to this function. Entries which are "
          "protected by a password can only be deleted if the correct password is currently been "
          "set in the 'Password' property");
  AddMethod<&UserDataList::WriteUserDataToHardware>(
      list_, *this,
      {.index = kWriteToHardware,
       .name = "WriteUserDataToHardware@i",
       .doc = "All changes applied to the user data entries will not become permanent until this "
              "function has been called"});
}

void UserDataList::AddMemoryProperties() {
  const bool hotplugable = device_.Entry(device_entry::kCapabilities).ReadInt() & kCapHotplugable;
  AddProperty(
      list_,
      IntProperty{.index = kReconnectBehaviour,
                  .name = "ReconnectBehaviour",
                  .flags = hotplugable ? kSetting : kSetting | kHidden,
                  .dictionary = kReconnectBehaviours,
                  .value = kReconnectBehaviours[0].value,
                  .doc = "Controls the reconnect behaviour for Plug'n'Play devices. When a device "
                         "is unplugged and the reconnected either the user data will be queried "
                         "from the device again or the current state will be preserved(but then it "
                         "might be necessary to write it back to the hardware in order to make it "
                         "permanent"});
  AddProperty(list_,
              IntProperty{.index = kMemoryAvailable,
                          .name = "MemoryAvailable_bytes",
                          .flags = kInfo,
                          .value = device_.GetUserDataMemorySize(),
                          .doc = "An integer property containing the number of bytes of user "
                                 "accessible, non-volatile memory this device has available"});
  AddProperty(
      list_, IntProperty{.index = kMemoryConsumed,
                         .name = "MemoryConsumed_bytes",
                         .flags = kInfo,
                         .doc = "An integer property containing the number of bytes of user "
                                "accessible, non-volatile memory currently consumed by user data"});
}

std::vector<UserDataRecord> UserDataList::InterpretUserData(
    std::span<const std::uint8_t> block) const {
  constexpr char kFunction[] = "qx::DeviceBase::InterpretUserData";
  auto [records, failure] = DecodeUserData(block);
  if (failure && failure->version == 1) {
    Log().writeError("%s: ERROR!!! Userdata wrong Checksumm=%d\n", kFunction, failure->stored);
  } else if (failure) {
    Log().writeError(
        "%s: UserData(Ver. 2): ERROR!!! Checksum result: %d(should be:%d), errorCode: %d\n",
        kFunction, failure->stored, failure->computed.value_or(~0u), !failure->computed);
  }
  return std::move(records);
}

CComponentRef UserDataList::AddUserDataEntryList(const UserDataRecord& record, bool validated) {
  const CAttributeScope untilComplete(entries_);
  const UserDataEntry entry =
      UserDataEntry::Create(entries_, entries_.FreeIndex(), record, validated);
  nameValidation_.RegisterWith(entry.NameProperty());
  passwords_[entry.List().Handle()] = record.password;
  return entry.List();
}

int UserDataList::CreateUserDataEntry(UParam* newHandle) {
  return Guarded("qx::DeviceBase::CreateUserDataEntry", kErrInternal, [&] {
    const CComponentRef list =
        AddUserDataEntryList({.access = kAccessReadWrite | kAccessPassword}, false);
    if (newHandle) newHandle->value = UValue{list.Handle()};
    return int{kNoError};
  });
}

std::intptr_t UserDataList::DeviceDeleteUserDataEntry(HComponent method, std::size_t paramCount,
                                                      const UParam* context,
                                                      std::size_t contextCount,
                                                      UParam* params) noexcept {
  if (paramCount == 0) {
    return SetLastError(kErrBadParameterCount, "The index of the entry to delete is missing");
  }
  if (!params || params->tag != ParamTag::kInt) {
    return SetLastError(kErrBadParameter, "The index of the entry to delete must be an int");
  }
  return ObjectHandlerCall<&UserDataList::DeleteUserDataEntry>(method, paramCount, context,
                                                               contextCount, params);
}

int UserDataList::DeleteUserDataEntry(int index) {
  static constexpr char kFunction[] = "qx::DeviceBase::DeleteUserDataEntry";
  return Guarded(kFunction, kErrInternal, [&]() -> int {
    const bool isPosition = index >= 0 && index < kLowestFreeIndex;
    const UserDataEntry entry(isPosition ? entries_.Child(index) : CComponentRef{});
    if (!entry.List().IsValid()) {
      return ReportError(Log(), kFunction, kErrBadParameter,
                         sprintfToString("Invalid user data entry index(%d)", index));
    }
    if (entry.IsProtected()) {
      const std::string* password = StoredPassword(entry);
      if (!password) return ReportError(Log(), kFunction, kErrInternal, kTableCorrupted);
      if (*password != entry.TypedPassword()) return kErrExecutionProhibited;
    }
    const bool wasKnown = passwords_.erase(entry.List().Handle()) > 0;
    entry.List().DeleteList();
    UpdateUserDataMemoryConsumed();
    if (wasKnown) return kNoError;
    return ReportError(Log(), kFunction, kErrInternal, "User data table corrupted during delete");
  });
}

int UserDataList::UpdateUserData() {
  static constexpr char kFunction[] = "qx::DeviceBase::UpdateUserData";
  return Guarded(kFunction, kErrExceptionCaught, [&] {
    int result = kNoError;
    for (const UserDataEntry& entry : Entries()) {
      const bool isNew = !entry.IsValidated();
      const std::string typed = entry.TypedPassword();
      std::string* stored = StoredPassword(entry);
      if (!stored) result = ReportError(Log(), kFunction, kErrInternal, kTableCorrupted);
      if (stored && isNew && entry.IsProtected()) *stored = typed;
      entry.ApplyRights(isNew || (stored && *stored == typed));
    }
    UpdateUserDataMemoryConsumed();
    return result;
  });
}

void UserDataList::UpdateUserDataMemoryConsumed() const {
  std::size_t bytes = kConsumedByEmptyTable;
  for (const UserDataEntry& entry : Entries()) bytes += entry.ConsumedBytes();
  list_.Child(kMemoryConsumed).WriteInt(static_cast<int>(bytes));
}

int UserDataList::DeviceValidateUserDataCallback(HComponent name, const UParam* values,
                                                 std::size_t count,
                                                 const UParam* context) noexcept {
  const auto* self = static_cast<const UserDataList*>(ContextObject(context, 1));
  if (!self) return kErrNoContextObject;
  try {
    return self->ValidateUserData(CComponentRef{name}, {values, count});
  } catch (const std::exception& error) {
    return bridge::ReportException(self->Log(), error);
  }
}

int UserDataList::ValidateUserData(CComponentRef name, std::span<const UParam> values) const {
  for (int i = 0; i < std::ssize(values); ++i) {
    const std::string objection = ObjectionTo(values[i], i);
    if (objection.empty()) continue;
    return ReportError(
        Log(), "qx::DeviceBase::ValidateUserData", kErrValidationFailed,
        sprintfToString("Validation failed for %s(Property %s). %s", name.Parent().Name().c_str(),
                        name.Name().c_str(), objection.c_str()));
  }
  return kNoError;
}

int UserDataList::WriteUserDataToHardware() {
  static constexpr char kFunction[] = "qx::DeviceBase::WriteUserDataToHardware";
  return Guarded(kFunction, kErrExceptionCaught, [&]() -> int {
    const int memorySize = device_.GetUserDataMemorySize();
    if (std::cmp_less(memorySize, kUserDataHeaderSize)) {
      return SetLastError(kErrNotAvailable, "This device has no memory for user data");
    }

    const std::vector<UserDataEntry> entries = Entries();
    const auto records = RecordsOf(entries);
    if (!records) {
      SetUpdateResult(HWUpdateResult::kUserDataWriteError);
      return ReportError(Log(), kFunction, kErrInternal, "Internal error! Data table corrupt");
    }
    const auto encoded = EncodeUserData(*records, memorySize);
    if (const auto* overflow = std::get_if<UserDataOverflow>(&encoded)) {
      SetUpdateResult(HWUpdateResult::kUserDataTooLong);
      const std::string text = DescribeOverflow(*overflow, entries[overflow->record]);
      Log().writeError("%s: %s.\n", kFunction, makeXmlSafe(text).c_str());
      return SetLastError(kErrBadParameter, text);
    }
    return WriteBlock(std::get<std::vector<std::uint8_t>>(encoded), entries);
  });
}

std::optional<std::vector<UserDataRecord>> UserDataList::RecordsOf(
    std::span<const UserDataEntry> entries) {
  std::vector<UserDataRecord> records;
  for (const UserDataEntry& entry : entries) {
    records.push_back(entry.Record());
    if (!entry.IsProtected()) continue;
    const std::string* password = StoredPassword(entry);
    if (!password) return std::nullopt;
    records.back().password = *password;
  }
  return records;
}

int UserDataList::WriteBlock(std::span<const std::uint8_t> block,
                             std::span<const UserDataEntry> entries) {
  if (device_.Entry(device_entry::kState).ReadAs<DeviceState>() != DeviceState::kPresent) {
    SetUpdateResult(HWUpdateResult::kUserDataWriteError);
    return SetLastError(kErrNotAvailable, "The device is not present");
  }
  if (const int result = device_.WriteUserData(block); result != kNoError) return result;
  const CAttributeScope untilAllAreMarked(entries_);
  for (const UserDataEntry& entry : entries) entry.MarkValidated();
  return kNoError;
}

std::vector<UserDataEntry> UserDataList::Entries() const {
  std::vector<UserDataEntry> entries;
  for (const CComponentRef list : entries_.Entries()) entries.emplace_back(list);
  return entries;
}

std::string* UserDataList::StoredPassword(const UserDataEntry& entry) {
  const auto found = passwords_.find(entry.List().Handle());
  return found == passwords_.end() ? nullptr : &found->second;
}

void UserDataList::SetUpdateResult(HWUpdateResult result) const {
  device_.Entry(device_entry::kHWUpdateResult).WriteInt(static_cast<int>(result));
}

int UserDataList::Guarded(const char* function, int failureCode, FunctionRef<int()> body) {
  const std::lock_guard lock(mutex_);
  try {
    return body();
  } catch (const Eqx& error) {
    return ReportError(
        Log(), function, failureCode,
        sprintfToString("Internal exception: %d(%s)", error.getErrorCode(), error.what()));
  }
}

}  // namespace qx
