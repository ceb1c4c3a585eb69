// What outlives a process: saved settings, and the user data in a board's EEPROM.

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "system/system_test.h"

namespace qx {
namespace {

using StoredData = test::SystemTest;

TEST_F(StoredData, NamedSettingsComeBackAndStillFollowTheirBase) {
  const auto grabWith = [&](const char* setting) {
    Set("ImagingSubsystem/ImageRequestCtrl/Base/Setting", setting);
    const host::Frame frame = Grab();
    return std::pair(frame.Image().width, frame.Image().height);
  };
  Open("OD0001");
  for (const char* name : {"B", "A"}) At("Methods/CreateSetting").Run(name, "Base");
  Set({{"ImagingSubsystem/Setting/B/Camera/AoiMode", "User"}, {"System/RequestCount", "6"}});
  At("Methods/SaveSettingsToDefault").Run();
  EXPECT_EQ(grabWith("B"), std::pair(100, 100));
  At("Methods/LoadSettingsFromDefault").Run();
  EXPECT_EQ(Grab().Image().width, 100);

  Restart("OD0001");
  EXPECT_EQ(Get("Info/LoadedSettings"), "qxOKRAN");
  EXPECT_EQ(At("ImagingSubsystem/Requests").Count(), 6);
  EXPECT_EQ(grabWith("B"), std::pair(100, 100));
  EXPECT_EQ(grabWith("A"), std::pair(248, 250));
  Set("Camera/AoiMode", "User");
  EXPECT_EQ(grabWith("A"), std::pair(100, 100));
}

// A setting's name is only a name: saved to the registry it becomes one key, and names that read
// like paths neither reach other places nor come back split.
TEST_F(StoredData, SettingsNamedLikePathsComeBackAndTouchNothingElse) {
  namespace fs = std::filesystem;
  const std::vector<std::string> names = {"a/b", "/qx-absolute/x", "../up",
                                          "..",  "a\\b",           std::string(5000, 'n')};
  const auto outsideTheRegistry = [&] {
    std::set<fs::path> paths;
    for (const fs::path& path : fs::recursive_directory_iterator(test::Home())) {
      const fs::path relative = path.lexically_relative(test::Home());
      if (*relative.begin() != "registry" && *relative.begin() != "locks") paths.insert(relative);
    }
    return paths;
  };
  const auto setting = [&](const std::string& name) {
    for (const host::Component entry : At("ImagingSubsystem/Setting").Entries()) {
      if (entry.Name() == name) return entry;
    }
    ADD_FAILURE() << "no setting " << name.substr(0, 20);
    return host::Component{};
  };
  // A volatile save keeps the hierarchy only in the keys.
  for (const StorageFlags flags :
       {kStoreInRegistry, StorageFlags(kStoreInRegistry | kStoreVolatile)}) {
    SCOPED_TRACE(flags);
    Restart("OD0001");
    for (const std::string& name : names) At("Methods/CreateSetting").Run(name, "Base");
    setting("a/b")["Camera/AoiMode"].SetText("User");
    const std::set<fs::path> before = outsideTheRegistry();
    At("Methods/SaveSettings").Run("Stored", flags, StorageScope::kUser);
    EXPECT_EQ(outsideTheRegistry(), before);
    EXPECT_FALSE(fs::exists("/qx-absolute"));
    EXPECT_FALSE(fs::exists(test::Home().parent_path() / "up"));

    Restart("OD0001");
    ASSERT_EQ(At("Methods/LoadSettings").Call("Stored", flags, StorageScope::kUser), 0);
    std::vector<std::string> loaded;
    for (const host::Component entry : At("ImagingSubsystem/Setting").Entries()) {
      if (entry.Name() != "Base") loaded.push_back(entry.Name());
    }
    EXPECT_THAT(loaded, testing::UnorderedElementsAreArray(names));
    EXPECT_EQ(setting("a/b")["Camera/AoiMode"].GetText(), "User");
    EXPECT_EQ(setting("../up")["Camera/AoiMode"].GetText(), "Full");
  }
}

TEST_F(StoredData, EveryKindOfBoardSavesAgainWhatItLoaded) {
  const auto saved = [&] {
    const std::string path = test::Home() / "setting.xml";
    At("Methods/SaveSettings").Run(path, kStoreInFile, StorageScope::kUser);
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
  };
  for (const char* serial : {"OC0001", "OD0001", "OG0001", "OR0001"}) {
    SCOPED_TRACE(serial);
    Restart(serial);
    At("Methods/CreateSetting").Run("A", "Base");
    Set({{"ImagingSubsystem/Setting/A/ImageDestination/PixelFormat", "RGB888Packed"},
         {"ImagingSubsystem/ImageMemoryManager/Mode", "UsePool"},
         {"ImagingSubsystem/ImageMemoryManager/Pool/PoolBlockSize_bytes", "5000000"}});
    At("Methods/SaveSettings").Run(serial, kStoreInRegistry, StorageScope::kUser);
    // Some properties get their number of values from handlers that a load is the first to run.
    At("Methods/LoadSettings").Run(serial, kStoreInRegistry, StorageScope::kUser);
    const std::string before = saved();
    At("Methods/SaveSettings").Run(serial, kStoreInRegistry, StorageScope::kUser);
    Restart(serial);
    EXPECT_EQ(saved(), before);
    EXPECT_EQ(Get("ImagingSubsystem/Setting/A/ImageDestination/PixelFormat"), "RGB888Packed");
    EXPECT_EQ(Get("ImagingSubsystem/ImageMemoryManager/Pool/PoolBlockSize_bytes"), "5000000");
    EXPECT_EQ(Get("ImagingSubsystem/ImageMemoryManager/State"), "UsePool");
    EXPECT_EQ(Grab().ResultText(), "OK");
  }
}

TEST_F(StoredData, UserDataIsReadBackFromTheBoard) {
  Open("OD0001");
  Close();
  const auto userData = [&] { return Plugin().FindDevice("OD0001")["UserData"]; };
  userData()["CreateUserDataEntry"].Run();
  userData()["Entries/Entry0/Name"].Set("a");
  userData()["Entries/Entry0/Data"].Set("bc");
  userData()["Entries/Entry0/Password"].Set("pw");
  userData()["WriteUserDataToHardware"].Run();

  Restart("OD0001");
  EXPECT_EQ(Get("Device/UserData/Entries/Entry0/Data"), "bc");
  EXPECT_EQ(At("Device/UserData/DeleteUserDataEntry").Call(0), -2128);
  Set("Device/UserData/Entries/Entry0/Password", "pw");
  EXPECT_EQ(At("Device/UserData/DeleteUserDataEntry").Call(0), 0);
  EXPECT_EQ(Plugin().FindDevice("OC0001")["UserData/Entries"].Count(), 0);
}

// A load deletes the derived settings and makes them anew, and the new ones may take the old ones'
// handles. Requests prepared before it keep to their setting's name.
TEST_F(StoredData, LoadLeavesQueuedAndHeldRequestsOnTheSettingOfTheSameName) {
  Open("OD0001");
  for (const char* name : {"B", "A"}) At("Methods/CreateSetting").Run(name, "Base");
  Set({{"ImagingSubsystem/Setting/B/Camera/AoiMode", "User"},
       {"Camera/TriggerMode", "OnRisingEdge"},
       {"Camera/ImageRequestTimeout_ms", "0"}});
  At("Methods/CreateRequestControl").Run("ToB", "Base");
  Set("ImagingSubsystem/ImageRequestCtrl/ToB/Setting", "B");
  const int toB = 1;
  At("Methods/SaveSettings").Run("Stored", kStoreInRegistry, StorageScope::kUser);

  Device().Request(toB);
  ASSERT_TRUE(Board().WaitForSnaps(1));
  Board().DriveEdge(SdkEdge::kRising);
  const host::Frame held = NextFrame();
  for (int i = 0; i < 3; ++i) Device().Request(toB);
  ASSERT_TRUE(Board().WaitForSnaps(3));

  At("Methods/LoadSettings").Run("Stored", kStoreInRegistry, StorageScope::kUser);
  EXPECT_EQ(held["Info/SettingUsed"].GetText(), "B");
  for (int i = 0; i < 3; ++i) {
    Board().DriveEdge(SdkEdge::kRising);
    const host::Frame frame = NextFrame();
    EXPECT_EQ(Summary(frame), "OK Mono8 100x100");
    EXPECT_EQ(frame["Info/SettingUsed"].GetText(), "B");
  }
}

}  // namespace
}  // namespace qx
