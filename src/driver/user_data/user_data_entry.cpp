#include "driver/user_data/user_data_entry.h"

#include "driver/device/device_list.h"
#include "runtime/property/property_builder.h"

namespace qx {
namespace {

enum Entry : EntryIndex { kName, kData, kAccess, kPassword, kValidatedEntry };

constexpr DictEntry kAccessValues[] = {
    {"Read with password", kAccessRead | kAccessPassword},
    {"Write with password", kAccessWrite | kAccessPassword},
    {"Read", kAccessRead},
    {"Write", kAccessWrite},
    {"Read/Write with password", kAccessReadWrite | kAccessPassword},
    {"Read/Write", kAccessReadWrite},
};
constexpr Dictionary kAccessValuesOfNewEntries = Dictionary(kAccessValues).last(2);

}  // namespace

UserDataEntry UserDataEntry::Create(CComponentRef entries, EntryIndex position,
                                    const UserDataRecord& record, bool validated) {
  const std::string name = "Entry" + std::to_string(position);
  const CComponentRef list = AddList(entries, {.index = position, .name = name});
  const ComponentFlags flags = record.access & kAccessWrite ? kSetting : kInfo;
  AddProperty(list,
              StringProperty{.index = kName, .name = "Name", .flags = flags, .value = record.name});
  const CComponentRef data =
      AddProperty(list, StringProperty{.index = kData, .name = "Data", .flags = flags | kBinary});
  if (!record.data.empty()) data.WriteBinary(record.data.data(), record.data.size());
  AddProperty(list, IntProperty{.index = kAccess,
                                .name = "Access",
                                .flags = validated ? kInfo : flags,
                                .dictionary = validated ? kAccessValues : kAccessValuesOfNewEntries,
                                .value = record.access});
  AddProperty(list,
              StringProperty{.index = kPassword, .name = "Password", .flags = kSetting | kHidden});
  AddProperty(list, IntProperty{.index = kValidatedEntry,
                                .name = "ValidatedEntry",
                                .flags = kInfo | kHidden,
                                .dictionary = kNoYes,
                                .value = validated});
  return UserDataEntry{list};
}

CComponentRef UserDataEntry::NameProperty() const { return list_.Child(kName); }
int UserDataEntry::Access() const { return list_.Child(kAccess).ReadInt(); }
bool UserDataEntry::IsValidated() const { return list_.Child(kValidatedEntry).ReadBool(); }
std::string UserDataEntry::TypedPassword() const { return list_.Child(kPassword).ReadString(); }

UserDataRecord UserDataEntry::Record() const {
  return {.name = NameProperty().ReadString(),
          .data = list_.Child(kData).ReadBinary(),
          .access = Access()};
}

std::size_t UserDataEntry::ConsumedBytes() const {
  const UserDataRecord record = Record();
  return UserDataOverhead(record.access) + record.name.size() + record.data.size() +
         (IsProtected() ? TypedPassword().size() : 0);
}

void UserDataEntry::MarkValidated() const { list_.Child(kValidatedEntry).WriteInt(true); }

void UserDataEntry::ApplyRights(bool unlocked) const {
  const int access = Access();
  // The password guards writing. Only where that is ruled out anyway does it guard reading.
  const bool guardsReading = (access & kAccessPassword) && !(access & kAccessWrite);
  const bool readable = (access & kAccessRead) && (unlocked || !guardsReading);
  const bool writable = (access & kAccessWrite) && unlocked;
  NameProperty().SetFlags(writable, kWritable);
  list_.Child(kData).SetFlags(writable, kWritable).SetFlags(readable, kReadable);
  list_.Child(kAccess).SetFlags(!IsValidated(), kWritable);
  list_.Child(kPassword).SetHidden(!(access & kAccessPassword));
}

}  // namespace qx
