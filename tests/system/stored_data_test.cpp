// What outlives a process: saved settings, and the user data in a board's EEPROM.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "os/files.h"
#include "support/scoped_variable.h"
#include "system/qxhost_process.h"
#include "system/system_test.h"

namespace qx {
namespace {

using StoredData = test::SystemTest;

// B gets an area of its own and A stays a plain copy of Base. The frame's size then tells which
// values were in force: 100x100 for User, 248x250 for the default area.
TEST_F(StoredData, NamedSettingsComeBackAndStillFollowTheirBase) {
  // Points the base request control at the named setting before the grab. The choice stays after
  // the call, so a later plain Grab() still uses it.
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
  // The grab picks no setting itself. A width of 100 shows that the request control still stands
  // on B, chosen after the save, although the load has made B anew.
  EXPECT_EQ(Grab().Image().width, 100);

  Restart("OD0001");
  // No load is called after the restart: opening the board loads the default, and the saved
  // RequestCount of 6 comes back as six entries under Requests.
  EXPECT_EQ(Get("Info/LoadedSettings"), "qxOKRAN");
  EXPECT_EQ(At("ImagingSubsystem/Requests").Count(), 6);
  EXPECT_EQ(grabWith("B"), std::pair(100, 100));
  EXPECT_EQ(grabWith("A"), std::pair(248, 250));
  // This changes Base. A has no area of its own, so its frames shrink from 248x250 to 100x100 with
  // it, which shows that the link to Base was stored and not just the values.
  Set("Camera/AoiMode", "User");
  EXPECT_EQ(grabWith("A"), std::pair(100, 100));
}

// A setting's name is only a name: saved to the registry it becomes one key, and names that read
// like paths neither reach other places nor come back split.
TEST_F(StoredData, SettingsNamedLikePathsComeBackAndTouchNothingElse) {
  namespace fs = std::filesystem;
  // A separator inside, an absolute path, a way up with and without a name behind it, a backslash,
  // and a name far longer than the 255 bytes that common file systems allow for one file name.
  const std::vector<std::string> names = {"a/b", "/qx-absolute/x", "../up",
                                          "..",  "a\\b",           std::string(5000, 'n')};
  // Lists the paths below the home folder whose first part is neither "registry" nor "locks", the
  // two places a save may change. Paths are compared, not contents, so this finds files that were
  // added or removed, not ones rewritten.
  const auto outsideTheRegistry = [&] {
    std::set<fs::path> paths;
    for (const fs::path& path : fs::recursive_directory_iterator(test::Home())) {
      const fs::path relative = path.lexically_relative(test::Home());
      if (*relative.begin() != "registry" && *relative.begin() != "locks") paths.insert(relative);
    }
    return paths;
  };
  // Compares whole names entry by entry, because "a/b" written into a path would read as two
  // steps. An unknown name records a failure and gives an empty component; the test itself runs
  // on.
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
    // One setting gets a value that differs from Base, so that the check after the load can tell
    // whether it came back to its own setting and did not spill over to "../up".
    setting("a/b")["Camera/AoiMode"].SetText("User");
    // Taken after the settings are made, so that a difference found below can come from the save
    // alone.
    const std::set<fs::path> before = outsideTheRegistry();
    At("Methods/SaveSettings").Run("Stored", flags, StorageScope::kUser);
    EXPECT_EQ(outsideTheRegistry(), before);
    // These two places lie outside the home folder, where the listing above does not look:
    // "/qx-absolute/x" taken as an absolute path, and "../up" taken from the home folder.
    EXPECT_FALSE(fs::exists("/qx-absolute"));
    EXPECT_FALSE(fs::exists(test::Home().parent_path() / "up"));

    Restart("OD0001");
    ASSERT_EQ(At("Methods/LoadSettings").Call("Stored", flags, StorageScope::kUser), 0);
    std::vector<std::string> loaded;
    for (const host::Component entry : At("ImagingSubsystem/Setting").Entries()) {
      if (entry.Name() != "Base") loaded.push_back(entry.Name());
    }
    // The whole list has to match, in whatever order: a name split at its slash would show up as a
    // wrong or an extra entry.
    EXPECT_THAT(loaded, testing::UnorderedElementsAreArray(names));
    EXPECT_EQ(setting("a/b")["Camera/AoiMode"].GetText(), "User");
    EXPECT_EQ(setting("../up")["Camera/AoiMode"].GetText(), "Full");
  }
}

TEST_F(StoredData, EveryKindOfBoardSavesAgainWhatItLoaded) {
  // Writes the current settings to a file and returns its text, so that two states can be compared
  // as strings. The same path is used again for the next call.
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
    // The reference is taken after a load, not straight after the values were set, so both texts
    // compared below describe settings that came from the registry.
    const std::string before = saved();
    // The name is the board's serial number, and nothing after the restart calls a load: opening
    // the board has to find the setting by that name.
    At("Methods/SaveSettings").Run(serial, kStoreInRegistry, StorageScope::kUser);
    Restart(serial);
    EXPECT_EQ(saved(), before);
    // Equal texts alone would not do: a value lost in the first load would be missing from both.
    // These checks pin the values that were set at the start.
    EXPECT_EQ(Get("ImagingSubsystem/Setting/A/ImageDestination/PixelFormat"), "RGB888Packed");
    EXPECT_EQ(Get("ImagingSubsystem/ImageMemoryManager/Pool/PoolBlockSize_bytes"), "5000000");
    EXPECT_EQ(Get("ImagingSubsystem/ImageMemoryManager/State"), "UsePool");
    EXPECT_EQ(Grab().ResultText(), "OK");
  }
}

// Many settings derived from "Base" load as a few do: the handlers of a camera reach every setting
// that selects it, and a load runs them for each setting it holds. Each one shows and is stored
// again as it would be in a file of three.
TEST(StoredSettings, ManySettingsLoadAsAFewDo) {
  // Runs qxhost in a process of its own and returns what it printed. A failed run is recorded with
  // its error text, and the output is still returned for the checks that follow.
  const auto run = [](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--device", "OD0001"});
    test::Qxhost qxhost(arguments);
    EXPECT_EQ(qxhost.Finish(), 0) << qxhost.Errors();
    return qxhost.Output();
  };
  // What qxhost shows of the settings after the load, and the file saved after it.
  const auto saveAndLoad = [&](int count) {
    // The count is part of the file's name, so the runs with 60 and with 3 settings leave separate
    // files.
    const std::string file = test::Home() / (std::to_string(count) + ".xml");
    std::vector<std::string> make = {"--set", "CameraDescriptions/Digital_Generic/Format=Bayer"};
    for (int i = 1; i <= count; ++i) {
      make.insert(make.end(), {"--call", "Methods/CreateSetting=S" + std::to_string(i) + ";Base"});
    }
    const std::string in = "ImagingSubsystem/Setting/";
    // T1 derives from S2, not from Base, which makes a chain of two steps. The values are set
    // after the settings exist and before the save, as qxhost works through its arguments in
    // order.
    make.insert(make.end(), {"--call", "Methods/CreateSetting=T1;S2", "--set",
                             in + "S2/Camera/AoiMode=User", "--set", in + "T1/Camera/Aoi/H=60",
                             "--set", in + "S1/ImageProcessing/BayerConversionMode=Auto", "--call",
                             "Methods/SaveSettings=" + file + ";4096;1"});
    run(make);
    const std::string again = file + ".again";
    const std::string shown =
        run({"--call", "Methods/LoadSettings=" + file + ";4096;1", "--get",
             "ImagingSubsystem/Setting", "--call", "Methods/SaveSettings=" + again + ";4096;1"});
    std::ostringstream text;
    text << std::ifstream(again).rdbuf();
    return std::pair(shown, text.str());
  };
  // A setting's lines, without its name: printed, up to the next setting; stored, up to the end
  // of its list.
  const auto shownPart = [](const std::string& shown, const std::string& name) -> std::string {
    // The newline before and the "/" behind the name make the match exact: looking for "S1" finds
    // neither "S10/" nor an indented line that ends in "S1/".
    const std::size_t start = shown.find("\n" + name + "/\n");
    if (start == std::string::npos) {
      ADD_FAILURE() << "qxhost shows no setting " << name;
      return {};
    }
    // The 3 stands for the two newlines and the slash around the name. For "S2" the body starts 5
    // characters after the match, at the first line below the heading.
    const std::size_t body = start + name.size() + 3;
    // Moves on by whole lines as long as they start with a blank. The first line that is not
    // indented belongs to the next setting or to other output, and ends the part.
    std::size_t end = body;
    while (end < shown.size() && shown[end] == ' ') end = shown.find('\n', end) + 1;
    return shown.substr(body, end - body);
  };
  const auto storedPart = [](const std::string& text, const std::string& name) -> std::string {
    const std::string head = "<PropList name=\"" + name + "\">";
    const std::size_t open = text.find(head);
    if (open == std::string::npos) {
      ADD_FAILURE() << "no setting " << name << " is stored";
      return {};
    }
    // The indentation of the opening tag is used to find its closing tag. If the list opens behind
    // four blanks, the search is for a newline, four blanks and "</PropList>", so lists nested
    // deeper do not end it early. With no newline before the tag, npos + 1 wraps to 0, the start
    // of the text.
    const std::size_t lineStart = text.rfind('\n', open) + 1;
    const std::string close = "\n" + text.substr(lineStart, open - lineStart) + "</PropList>";
    const std::size_t body = open + head.size();
    return text.substr(body, text.find(close, body) - body);
  };

  const auto [shownMany, storedMany] = saveAndLoad(60);
  const auto [shownFew, storedFew] = saveAndLoad(3);
  // The comparison below would also pass if both loads had lost these values, so they are looked
  // for by themselves first.
  EXPECT_THAT(shownPart(shownMany, "S2"), testing::HasSubstr("AoiMode = User"));
  EXPECT_THAT(shownPart(shownMany, "T1"), testing::HasSubstr("H = 60"));
  EXPECT_THAT(shownPart(shownMany, "S1"), testing::HasSubstr("BayerConversionMode = Auto"));
  // The first pair fixes the element type, which lets the others be plain braces. S60 has no
  // counterpart in the small file and is held against S3, as both derive from Base and have no
  // value of their own. Leaving the names out of the parts makes that possible.
  for (const auto& [many, few] : {std::pair("Base", "Base"),
                                  {"S1", "S1"},
                                  {"S2", "S2"},
                                  {"S3", "S3"},
                                  {"T1", "T1"},
                                  {"S60", "S3"}}) {
    SCOPED_TRACE(many);
    EXPECT_EQ(shownPart(shownMany, many), shownPart(shownFew, few));
    EXPECT_EQ(storedPart(storedMany, many), storedPart(storedFew, few));
  }
}

TEST_F(StoredData, UserDataIsReadBackFromTheBoard) {
  Open("OD0001");
  Close();
  // The board is closed here, so its data are reached through the plugin's list of devices and not
  // below "Device".
  const auto userData = [&] { return Plugin().FindDevice("OD0001")["UserData"]; };
  userData()["CreateUserDataEntry"].Run();
  userData()["Entries/Entry0/Name"].Set("a");
  userData()["Entries/Entry0/Data"].Set("bc");
  userData()["Entries/Entry0/Password"].Set("pw");
  // The entry is edited in memory until this call writes it to the board, so the restart below
  // would find nothing without it.
  userData()["WriteUserDataToHardware"].Run();

  Restart("OD0001");
  EXPECT_EQ(Get("Device/UserData/Entries/Entry0/Data"), "bc");
  // The entry is guarded by its password: deleting it is refused with -2128 until the same
  // password has been set in this process, and then returns 0.
  EXPECT_EQ(At("Device/UserData/DeleteUserDataEntry").Call(0), -2128);
  Set("Device/UserData/Entries/Entry0/Password", "pw");
  EXPECT_EQ(At("Device/UserData/DeleteUserDataEntry").Call(0), 0);
  // The other board has no entries, so the data went to the one board and not to a store that all
  // share.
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
  // The index of the new request control, which follows "Base" at 0.
  const int toB = 1;
  At("Methods/SaveSettings").Run("Stored", kStoreInRegistry, StorageScope::kUser);

  Device().Request(toB);
  ASSERT_TRUE(Board().WaitForSnaps(1));
  Board().DriveEdge(SdkEdge::kRising);
  // Kept across the load, so that the frame is asked for its setting after the B it was made with
  // has been replaced.
  const host::Frame held = NextFrame();
  for (int i = 0; i < 3; ++i) Device().Request(toB);
  // The load must meet requests that already wait on the board. Without this wait it could run
  // before they get there, and they would be prepared with the new B.
  ASSERT_TRUE(Board().WaitForSnaps(3));

  At("Methods/LoadSettings").Run("Stored", kStoreInRegistry, StorageScope::kUser);
  EXPECT_EQ(held["Info/SettingUsed"].GetText(), "B");
  for (int i = 0; i < 3; ++i) {
    Board().DriveEdge(SdkEdge::kRising);
    const host::Frame frame = NextFrame();
    // 100x100 is the area of B. A request that had slipped to Base or A would show 248x250.
    EXPECT_EQ(Summary(frame), "OK Mono8 100x100");
    EXPECT_EQ(frame["Info/SettingUsed"].GetText(), "B");
  }
}

// Through qxhost, as a user finds the registry below QX_HOME.
namespace fs = std::filesystem;
using test::Qxhost;
using test::RunAs;
using testing::HasSubstr;

// The mirror mode is "Off" by default, so reading "LeftRight" in a later process proves that the
// stored setting was loaded.
const std::vector<std::string> kSaveMirror = {
    "--device", "OD0001",
    "--set",    "ImageProcessing/Mirror/MirrorModeGlobal=LeftRight",
    "--call",   "Methods/SaveSettingsToDefault"};
// Has no load among its arguments and so relies on the one that comes with opening the board,
// which passes over what it cannot read. kLoadDefault calls the load itself, and there the same
// trouble ends in exit code 1.
const std::vector<std::string> kGetMirror = {"--device", "OD0001", "--get",
                                             "ImageProcessing/Mirror/MirrorModeGlobal"};
const std::vector<std::string> kLoadDefault = {"--device", "OD0001", "--call",
                                               "Methods/LoadSettingsFromDefault"};

constexpr fs::perms kAllWrite =
    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

// A registry key is a folder ending in ".key" that holds a file "name" and one ".value" file for
// each value. The file names are in lower case: 'qxOKRAN' is stored as "qxokran.value".
fs::path SettingsKey() {
  return test::Home() / "registry/user/software.key/dorskel.key/settings.key";
}

// A key's folder without the file of its name, as damage leaves it, still holds its values, and
// the next save gives it its name again.
TEST(StoredSettings, KeyThatLostItsNameIsLoadedAndCompletedByTheNextSave) {
  for (const fs::path& key :
       {SettingsKey().parent_path().parent_path(), SettingsKey().parent_path(), SettingsKey()}) {
    SCOPED_TRACE(key.filename());
    // Starts from an empty registry, so the damage done to the key before does not carry over to
    // this one.
    fs::remove_all(test::Home() / "registry");
    ASSERT_EQ(Qxhost(kSaveMirror).Finish(), 0);
    // fs::remove returns false if there was no such file, so this also checks that the save had
    // written it.
    ASSERT_TRUE(fs::remove(key / "name"));

    Qxhost load(kGetMirror);
    EXPECT_EQ(load.Finish(), 0) << load.Errors();
    EXPECT_EQ(load.Output(), "LeftRight\n");
    Qxhost save(kSaveMirror);
    EXPECT_EQ(save.Finish(), 0) << save.Errors();
    EXPECT_TRUE(fs::is_regular_file(key / "name"));
    EXPECT_EQ(Qxhost(kLoadDefault).Finish(), 0);
  }
}

TEST(StoredSettings, ValueThatCannotBeReadSaysWhy) {
  const fs::path value = SettingsKey() / "qxokran.value";
  const struct {
    const char* what;
    std::function<void()> make;
    const char* reason;
  } cases[] = {
      {"FIFO", [&] { ASSERT_EQ(mkfifo(value.c_str(), 0600), 0); }, "not a plain file"},
      {"over the limit",
       [&] {
         std::ofstream(value).close();
         // One byte over 1 GiB. Growing the file this way writes no data, so on file systems with
         // sparse files it takes hardly any space.
         fs::resize_file(value, (std::uintmax_t{1} << 30) + 1);
       },
       "File too large"},
  };
  // Makes the key's folder, in which the cases then put something else in place of the value.
  ASSERT_EQ(Qxhost(kSaveMirror).Finish(), 0);
  for (const auto& [what, make, reason] : cases) {
    SCOPED_TRACE(what);
    fs::remove(value);
    make();
    Qxhost load(kLoadDefault);
    // Opening the board also meets this value but just warns, so the exit code of 1 comes from the
    // load that was called.
    EXPECT_EQ(load.Finish(), 1);
    EXPECT_THAT(load.Errors(),
                HasSubstr("the file '" + value.string() + "' can't be read: " + reason));
  }
  fs::remove(value);
  Qxhost load(kLoadDefault);
  // With no file at all the message differs: the setting is "not stored", and no file is named.
  EXPECT_EQ(load.Finish(), 1);
  EXPECT_THAT(load.Errors(), HasSubstr("Can't access data 'qxOKRAN': not stored"));
}

// A stored choice whose description is gone: the load goes on as ever, and says what it left out.
TEST(StoredSettings, ChoiceWhoseDescriptionIsGoneFallsBackWithAWarning) {
  const std::string copy = "CameraDescriptions/CameraLink_X";
  ASSERT_EQ(Qxhost({"--device", "OC0001", "--call", "CameraDescriptions/CameraLink_Generic/Copy=X",
                    "--call", copy + "/Export", "--set", "Camera/Type=CameraLink_X", "--call",
                    "Methods/SaveSettingsToDefault"})
                .Finish(),
            0);
  // The export had put the copied description here. With the file gone, the next process no longer
  // offers CameraLink_X, while the saved setting still asks for it.
  ASSERT_TRUE(
      fs::remove(test::Home() / "documents/Dorskel/Qalvex acquire/CameraFiles/CameraLink_X.xml"));
  const std::string warning =
      "'qxOKRAN' was loaded without its value of ImagingSubsystem/Setting/Base/Camera/Type, which "
      "stays as it was: the stored choice 'CameraLink_X' is not on offer";

  // Once for the open, however often it loads, and once for the call.
  Qxhost load({"--device", "OC0001", "--get", "Camera/Type", "--call",
               "Methods/LoadSettings=qxOKRAN;1;1", "--get", "Info/LoadedSettings"});
  EXPECT_EQ(load.Finish(), 0);
  // The type after opening, the result of the called load, and the name of what is loaded. The 0
  // shows that a load which leaves out one value still counts as done.
  EXPECT_EQ(load.Output(), "CameraLink_Generic\n0\nqxOKRAN\n");
  EXPECT_EQ(load.Errors(), "qxhost: warning: " + warning + "\nqxhost: warning: " + warning + "\n");

  // Started processes inherit the variable, which puts the driver's log on their error output.
  // There the same warning appears behind the name of the function and ends with a full stop.
  const test::ScopedVariable debugOutput("QX_DEBUG_OUTPUT", "1");
  Qxhost logged({"--device", "OC0001", "--get", "Camera/Type"});
  EXPECT_EQ(logged.Finish(), 0);
  EXPECT_THAT(logged.Errors(),
              HasSubstr("}: qx::CDriver::LoadSettings: WARNING!!! " + warning + ".\n"));
}

// What the automatic load cannot read is passed over, as a setting that is not stored is, but not
// without a word: the next stage and at last the defaults are loaded.
TEST(StoredSettings, UnreadableSettingAtOpenIsPassedOverWithAWarning) {
  ASSERT_EQ(Qxhost(kSaveMirror).Finish(), 0);
  const fs::path value = SettingsKey() / "qxokran.value";
  const std::string stored = os::ReadFile(value).value();
  const struct {
    const char* what;
    std::function<void()> make;
    RunAs user;
    const char* reason;
  } cases[] = {
      {"FIFO", [&] { ASSERT_EQ(mkfifo(value.c_str(), 0600), 0); }, RunAs::kCaller,
       "not a plain file"},
      {"folder", [&] { fs::create_directory(value); }, RunAs::kCaller, "Is a directory"},
      {"without permission",
       [&] {
         // The content is the valid one saved before, so the missing permission is the one thing
         // wrong. Root may read a file whatever its mode, which is why this case runs as the
         // unprivileged user.
         std::ofstream(value) << stored;
         fs::permissions(value, fs::perms::none);
         test::GiveToUnprivilegedUser(test::Home());
       },
       RunAs::kUnprivileged, "Permission denied"},
  };
  for (const auto& [what, make, user, reason] : cases) {
    SCOPED_TRACE(what);
    fs::remove_all(value);
    make();
    Qxhost open(kGetMirror, user);
    EXPECT_EQ(open.Finish(), 0);
    EXPECT_EQ(open.Output(), "Off\n");
    // The whole error output is compared, so a second warning for the same value would fail the
    // test as well.
    EXPECT_EQ(open.Errors(),
              "qxhost: warning: The stored setting 'qxOKRAN' could not be loaded, and is passed "
              "over: Can't access data 'qxOKRAN': the file '" +
                  value.string() + "' can't be read: " + reason + "\n");
  }
  fs::remove_all(value);
  Qxhost open(kGetMirror);
  EXPECT_EQ(open.Finish(), 0);
  EXPECT_EQ(open.Output(), "Off\n");
  EXPECT_EQ(open.Errors(), "");

  // The driver-wide settings, which the open loads first.
  ASSERT_EQ(Qxhost({"--device", "OD0001", "--call", "Methods/SaveSystemToDefault"}).Finish(), 0);
  const fs::path system = SettingsKey() / "qxokran_sys.value";
  fs::remove(system);
  // Nobody writes to this FIFO, so a plain open for reading would block. That the run ends at all
  // shows that the kind of file is looked at first.
  ASSERT_EQ(mkfifo(system.c_str(), 0600), 0);
  Qxhost withoutSystem(kGetMirror);
  EXPECT_EQ(withoutSystem.Finish(), 0);
  EXPECT_THAT(withoutSystem.Errors(),
              HasSubstr("warning: The stored setting 'qxOKRAN_SYS' could not be loaded, and is "
                        "passed over: Can't access data 'qxOKRAN_SYS': the file '" +
                        system.string() + "' can't be read: not a plain file\n"));
}

// As a user who may write nothing in QX_HOME: each failure names the file or folder and the
// system's reason.
TEST(StoredSettings, ReadOnlyHomeNamesWhatCannotBeWritten) {
  const fs::path home = test::Home() / "read-only";
  fs::create_directory(home);
  test::GiveToUnprivilegedUser(test::Home());
  test::GiveToUnprivilegedUser(home);
  const test::ScopedVariable readOnlyHome("QX_HOME", home.string());
  const std::string entry = "Device/UserData/Entries/Entry0/";
  const struct {
    std::vector<std::string> steps;
    std::string says;
  } cases[] = {
      {{"--call", "Methods/SaveSettingsToDefault"},
       "the folder '" + (home / "registry").string() + "' can't be made: Permission denied"},
      {{"--call", "Methods/CreateSetting=B;Base", "--call", "Methods/SaveSettingsToDefault"},
       "the folder '" + (home / "registry").string() + "' can't be made: Permission denied"},
      {{"--call", "Device/UserData/CreateUserDataEntry", "--set", entry + "Name=a", "--call",
        "Device/UserData/WriteUserDataToHardware"},
       "the folder " + (home / "eeprom").string() + " can't be made: Permission denied"},
  };
  // Runs as the unprivileged user, since file permissions would not hold back root.
  const auto run = [&](const std::vector<std::string>& steps) {
    std::vector<std::string> arguments = {"--device", "OD0001"};
    arguments.insert(arguments.end(), steps.begin(), steps.end());
    return Qxhost(arguments, RunAs::kUnprivileged);
  };
  // A key that is there but may not be written: the value's file.
  ASSERT_EQ(run(cases[0].steps).Finish(), 0);
  fs::permissions(home, kAllWrite, fs::perm_options::remove);
  // The walk yields files as well as folders, so the value's file loses its write permission too.
  // That is why the save below fails at the file and not at a folder.
  for (const fs::path& folder : fs::recursive_directory_iterator(home / "registry")) {
    fs::permissions(folder, kAllWrite, fs::perm_options::remove);
  }
  Qxhost resave = run(cases[0].steps);
  EXPECT_EQ(resave.Finish(), 1);
  EXPECT_THAT(
      resave.Errors(),
      HasSubstr(
          "the file '" +
          (home / "registry/user/software.key/dorskel.key/settings.key/qxokran.value").string() +
          "' can't be written: Permission denied"));

  // With the registry gone and the home folder still read-only, the cases fail one step earlier,
  // at the first folder they have to make: "registry" for settings, "eeprom" for user data.
  fs::remove_all(home / "registry");
  for (const auto& [steps, says] : cases) {
    SCOPED_TRACE(steps.back());
    Qxhost qxhost = run(steps);
    EXPECT_EQ(qxhost.Finish(), 1);
    EXPECT_THAT(qxhost.Errors(), HasSubstr(says));
  }
}

// The board's user data are not published then, and the log says why.
TEST(StoredSettings, UnreadableEepromIsNamedInTheLog) {
  const std::string entry = "Device/UserData/Entries/Entry0/";
  ASSERT_EQ(Qxhost({"--device", "OD0001", "--call", "Device/UserData/CreateUserDataEntry", "--set",
                    entry + "Name=a", "--call", "Device/UserData/WriteUserDataToHardware"})
                .Finish(),
            0);
  const fs::path eeprom = test::Home() / "eeprom/OD0001.bin";
  // No permission is left for the owner either, so the unprivileged user cannot read the file even
  // once it is theirs.
  fs::permissions(eeprom, fs::perms::none);
  test::GiveToUnprivilegedUser(test::Home());
  const test::ScopedVariable debugOutput("QX_DEBUG_OUTPUT", "1");
  Qxhost qxhost({"--device", "OD0001", "--get", entry + "Name"}, RunAs::kUnprivileged);
  // Reading the entry fails because "UserData" is missing from the device. One message gives the
  // system's reason with the file, the other explains why the path leads nowhere.
  EXPECT_EQ(qxhost.Finish(), 1);
  EXPECT_THAT(qxhost.Errors(), HasSubstr("The EEPROM of OD0001 could not be read: cannot read " +
                                         eeprom.string() + ": Permission denied"));
  EXPECT_THAT(
      qxhost.Errors(),
      HasSubstr("There is no 'UserData' in 'OD0001': the board's EEPROM could not be read"));
}

}  // namespace
}  // namespace qx
