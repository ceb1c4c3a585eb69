/*
 * Works on the user data table as a host would, through its properties and methods, with a board
 * whose memory is a plain vector. Entries are changed in the property list first, and only
 * WriteUserDataToHardware encodes them into that vector. Enumerate builds the list anew from it,
 * which is how the tests get back to a state where no password has been entered.
 */
#include "driver/user_data/user_data_list.h"

#include <gmock/gmock.h>

#include "fixtures/test_driver.h"
#include "runtime/property/property_builder.h"

namespace qx {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::ElementsAre;
using testing::HasSubstr;

struct BoardWithEeprom : test::TestDeviceEntry {
  int GetUserDataMemorySize() const override { return static_cast<int>(eeprom.size()); }
  int WriteUserData(std::span<const std::uint8_t> block) override {
    // A failing write leaves the memory as it was, so tests can tell that nothing was stored.
    if (writeResult == 0) eeprom.assign(block.begin(), block.end());
    return writeResult;
  }

  Bytes eeprom = Bytes(128, 0xFF);
  int writeResult = 0;
};

// Gives 0 if the action succeeds, otherwise the code of the host error. Other exceptions pass
// through.
int CodeOf(const auto& action) {
  try {
    action();
    return 0;
  } catch (const host::Error& error) {
    return error.Code();
  }
}

class UserData : public testing::Test {
 protected:
  UserData() { Enumerate(); }

  // As a new process would.
  void Enumerate() { board_.CreateUserDataList(board_.eeprom); }
  void Store(const std::vector<UserDataRecord>& records) {
    board_.eeprom = std::get<Bytes>(EncodeUserData(records, 128));
    Enumerate();
  }
  host::Component At(const std::string& path) const {
    return host::Component{board_.GetDeviceListHandle().Handle()}["UserData/" + path];
  }
  // The method returns the new entry's handle in its first parameter, which is why that is passed
  // as an array and not as a value.
  host::Component NewEntry(const char* name, const std::string& data) const {
    UParam handle;
    EXPECT_EQ(At("CreateUserDataEntry").CallWith({&handle, 1}), 0);
    const host::Component entry{handle.value.As<HComponent>()};
    entry["Name"].Set(name);
    entry["Data"].Set(data);
    return entry;
  }
  int Write() const { return At("WriteUserDataToHardware").Call(); }
  int UpdateResult() const { return board_.Entry(device_entry::kHWUpdateResult).ReadInt(); }

  BoardWithEeprom board_;
};

TEST_F(UserData, ProtectedEntryIsWrittenAndThenNeedsItsPassword) {
  EXPECT_EQ(At("MemoryAvailable_bytes").Get(), 128);
  EXPECT_EQ(At("MemoryConsumed_bytes").Get(), 10);
  const host::Component entry = NewEntry("a", "bc");
  EXPECT_THAT(entry["Access"].ChoiceTexts(), ElementsAre("Read/Write with password", "Read/Write"));
  entry["Password"].Set("pw");
  // The table starts at 10; the entry adds 4 + 1 + 2 for name and data and 1 + 2 for the password.
  EXPECT_EQ(At("MemoryConsumed_bytes").Get(), 20);
  ASSERT_EQ(Write(), 0);
  // The entry starts behind the 12 byte header; the last 0 is already the filling.
  EXPECT_THAT(std::span(board_.eeprom).subspan(12, 11),
              ElementsAre(1, 0x61, 2, 0, 0x62, 0x63, 7, 2, 0x70, 0x77, 0));
  EXPECT_EQ(entry["ValidatedEntry"].GetText(), "Yes");
  EXPECT_FALSE(entry["Access"].IsWritable());
  EXPECT_EQ(UpdateResult(), 0);

  Enumerate();
  const host::Component name = At("Entries/Entry0/Name");
  EXPECT_EQ(At("Entries/Entry0/Password").GetText(), "");
  At("Entries/Entry0/Password").Set("pW");
  EXPECT_EQ(CodeOf([&] { name.Set("b"); }), -2004);
  EXPECT_EQ(At("DeleteUserDataEntry").Call(0), -2128);
  // Writing while a wrong password is entered must store the old one again, not the one typed.
  ASSERT_EQ(Write(), 0);
  EXPECT_EQ(DecodeUserData(board_.eeprom).records.at(0).password, "pw");

  At("Entries/Entry0/Password").Set("pw");
  // The exclamation mark is refused as the first character but accepted behind another one.
  EXPECT_EQ(CodeOf([&] { name.Set("!x"); }), -2038);
  EXPECT_THAT(board_.LogText(),
              HasSubstr("Validation failed for Entry0(Property Name). The value"));
  name.Set("x!");
  EXPECT_EQ(At("DeleteUserDataEntry").Call(0), 0);
  EXPECT_EQ(At("MemoryConsumed_bytes").Get(), 10);
}

TEST_F(UserData, AccessDecidesWhoMayReadAndWriteTheData) {
  // 1 allows reading, 2 writing, and 4 asks for the password. 5 and 6 allow nothing without it,
  // but 7 leaves reading open and protects only writing.
  const struct {
    int access;
    const char* without;  // the password
    const char* with;
  } cases[] = {{1, "r", "r"}, {2, "w", "w"}, {3, "rw", "rw"},
               {5, "", "r"},  {6, "", "w"},  {7, "r", "rw"}};
  for (const auto& [access, without, with] : cases) {
    SCOPED_TRACE(access);
    Store({{"n", {'d'}, "pw", access}});
    const host::Component entry = At("Entries/Entry0");
    const auto rights = [&] {
      // Just these two codes count as a refusal; any other outcome is taken as permission.
      return std::string(CodeOf([&] { entry["Data"].GetBytes(); }) == -2003 ? "" : "r") +
             (CodeOf([&] { entry["Data"].Set("e"); }) == -2004 ? "" : "w");
    };
    EXPECT_EQ(rights(), without);
    EXPECT_EQ(entry["Password"].IsHidden(), access < 4);
    if (access > 4) entry["Password"].Set("pw");
    EXPECT_EQ(rights(), with);
  }
}

TEST_F(UserData, RawBytesSurviveARewrite) {
  const Bytes raw{'a', 0, 0xFF, 0};
  Store({{"raw", raw, "", 3}, {"secret", raw, "pw", 6}});
  EXPECT_EQ(At("Entries/Entry0/Data").GetBytes(), raw);
  EXPECT_EQ(At("Entries/Entry0/Data").Get<std::string>(), "a");
  // Both entries take 4 bytes plus name and data. The protected one adds its password's length
  // byte, but not the two characters of the password, which has not been entered.
  EXPECT_EQ(At("MemoryConsumed_bytes").Get(), 10 + (4 + 3 + 4) + (4 + 6 + 4 + 1));
  const Bytes before = board_.eeprom;
  // Clearing the memory shows that the write restores everything from the list, including the data
  // and password of the entry that is still locked.
  board_.eeprom.assign(128, 0);
  ASSERT_EQ(Write(), 0);
  EXPECT_EQ(board_.eeprom, before);
}

TEST_F(UserData, AWriteThatDidNotHappenFailsAndValidatesNothing) {
  const host::Component first = NewEntry("a", "bc");
  const host::Component second = NewEntry("long", std::string(100, 'x'));
  EXPECT_EQ(Write(), -2112);
  EXPECT_EQ(UpdateResult(), 9);
  // The first entry takes 8 of the 116 bytes behind the header, so 108 are left. The second needs
  // 1 + 4 + 2 + 100 + 1 and one more for the length of its empty password.
  EXPECT_THAT(board_.LogText(),
              HasSubstr("Entry 1(long) does not fit in the memory. Bytes needed: 109, available: "
                        "108. Skipping remaining data."));

  // Without a password its length byte goes too, so the entry now needs exactly the 108 bytes
  // available and the next failures have other causes.
  second["Access"].Set("Read/Write");
  board_.Entry(device_entry::kState).WriteInt(0);
  EXPECT_EQ(Write(), -2127);
  EXPECT_EQ(UpdateResult(), 10);

  board_.Entry(device_entry::kState).WriteInt(1);
  board_.writeResult = -2103;
  EXPECT_EQ(Write(), -2103);
  EXPECT_EQ(first["ValidatedEntry"].GetText(), "No");
  EXPECT_EQ(board_.eeprom, Bytes(128, 0xFF));

  board_.eeprom.clear();
  EXPECT_EQ(Write(), -2127);
}

TEST_F(UserData, DeletionChecksItsIndexAndFreesThePosition) {
  Store({{"a"}, {"b"}});
  const host::Component remove = At("DeleteUserDataEntry");
  EXPECT_EQ(remove.Call(), -2113);
  EXPECT_EQ(remove.Call("0"), -2112);
  // 2 is one past the end, and 0x10000 would become the valid index 0 if it were cut to 16 bits.
  for (const int index : {-1, 2, 0x10000}) EXPECT_EQ(remove.Call(index), -2112) << index;
  EXPECT_EQ(remove.Call(0), 0);
  // The freed position is used again before a new one is added, so the entry created next becomes
  // Entry2.
  EXPECT_EQ(NewEntry("c", "").Name(), "Entry0");
  EXPECT_EQ(At("CreateUserDataEntry").Call(), 0);
  EXPECT_EQ(At("Entries/Entry2/Name").GetText(), "");
}

TEST_F(UserData, DamagedBlockGivesAnEmptyTableAndAMessage) {
  Store({{"a"}});
  // Byte 20 lies behind the header, so the block is still recognised and only its checksum fails.
  board_.eeprom[20] ^= 1;
  Enumerate();
  EXPECT_EQ(At("Entries").Count(), 0);
  EXPECT_THAT(board_.LogText(), HasSubstr("UserData(Ver. 2): ERROR!!! Checksum result: "));
  // States a sum of 9 for a payload whose single byte is 8.
  board_.CreateUserDataList(Bytes{0x42, 0x42, 0x32, 0xC2, 1, 0, 9, 0, 8});
  EXPECT_THAT(board_.LogText(), HasSubstr("ERROR!!! Userdata wrong Checksumm=9"));
}

TEST(UserDataLifetime, NoMethodOutlivesItsDevice) {
  struct Board : DeviceBase {
    using DeviceBase::DeviceBase;
    std::string GetFamilyName() const override { return {}; }
    // Places the callbacks in the list of devices, which outlives the board, so any that were not
    // removed would still be counted there afterwards.
    CComponentRef GetCallbackList(CComponentRef) const override {
      return GetDeviceListHandle().Parent();
    }
  };
  const OwnedComponent devices(AddList(kRootList, {.name = "Devices"}));
  {
    Board board(devices, {.serial = "S"});
    board.CreateUserDataList({});
    EXPECT_EQ(devices.EntryCount(), 2);
  }
  EXPECT_EQ(devices.EntryCount(), 1);
  EXPECT_FALSE(devices.FindChild("S").HasChild("UserData"));
}

}  // namespace
}  // namespace qx
