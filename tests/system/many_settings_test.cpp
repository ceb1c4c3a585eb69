// Loads and saves of many settings.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/syscall.h>

#include "host/error.h"
#include "system/qxhost_process.h"
#include "system/system_test.h"

namespace qx::test {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

class ManySettings : public SystemTest {};

// The load fails with its code, and says that the tree holds no more settings, how many it holds
// and how many the file asks for. The settings stay as they were, values and all, and the file is
// not touched.
TEST_F(ManySettings, ALoadOfMoreSettingsThanFitSaysSoAndChangesNothing) {
  constexpr int kAsked = 1600;  // beside Base; a setting holds some forty lists
  Open("OD0001");
  const std::filesystem::path file = Home() / "many.xml";
  At("Methods/CreateSetting").Run("S1", "Base");
  At("Methods/SaveSettings").Run(file.string(), kStoreInFile, StorageScope::kUser);
  // A file of that many settings, made by hand: only their names and places are needed.
  std::string text = ReadAll(file);
  const std::string last = "<HierarchyEntry name=\"S1\">\n</HierarchyEntry>\n";
  std::string more;
  for (int i = 2; i <= kAsked; ++i) {
    more += "<HierarchyEntry name=\"S" + std::to_string(i) + "\">\n</HierarchyEntry>\n";
  }
  ASSERT_NE(text.find(last), std::string::npos);
  text.insert(text.find(last) + last.size(), more);
  std::ofstream(file, std::ios::binary) << text;

  At("Methods/CreateSetting").Run("Kept", "Base");
  Set("ImagingSubsystem/Setting/Kept/Camera/AoiMode", "User");
  const int code = static_cast<int>(
      At("Methods/LoadSettings").Call(file.string(), kStoreInFile, StorageScope::kUser));
  EXPECT_EQ(code, kErrCantAllocateNewList);
  const std::string message = host::LastErrorText(code);

  EXPECT_EQ(ReadAll(file), text);
  const host::Component settings = At("ImagingSubsystem/Setting");
  EXPECT_EQ(VisibleIn("ImagingSubsystem/Setting"),
            (std::vector<std::string>{"Base", "S1", "Kept"}));
  EXPECT_EQ(Get("ImagingSubsystem/Setting/Kept/Camera/AoiMode"), "User");
  EXPECT_EQ(Get("ImagingSubsystem/Setting/Kept/BasedOn"), "Base");

  // As many as can be made one by one.
  int room = settings.Count();
  while (At("Methods/CreateSetting").Call("R" + std::to_string(room), "Base") == kNoError) ++room;
  ASSERT_LT(room, kAsked);
  EXPECT_THAT(message, testing::HasSubstr("The tree holds no more settings: it holds " +
                                          std::to_string(room) + " at most, with Base, and " +
                                          std::to_string(kAsked + 1) + " were asked for"));
}

// Loaded into a device that holds other settings, and in a new process, settings follow their bases
// as they did when saved: a change of a base reaches each setting below it that inherits the value,
// and neither one that has its own nor those below that one.
TEST_F(ManySettings, ABaseChangedAfterALoadReachesThoseThatInheritIt) {
  const std::string file = (Home() / "shapes.xml").string();
  // A chain, and a tree beside it.
  const std::pair<std::string, std::string> made[] = {{"C1", "Base"}, {"C2", "C1"},   {"C3", "C2"},
                                                      {"C4", "C3"},   {"T1", "Base"}, {"T2", "T1"},
                                                      {"T3", "T1"},   {"T4", "T3"}};
  const auto mode = [](const std::string& setting) {
    return "ImagingSubsystem/Setting/" + setting + "/ImageProcessing/Mirror/MirrorModeGlobal";
  };
  const auto modes = [&] {
    std::vector<std::string> shown{Get(mode("Base"))};
    for (const auto& [name, base] : made) shown.push_back(Get(mode(name)));
    return shown;
  };
  Open("OC0001");
  for (const auto& [name, base] : made) At("Methods/CreateSetting").Run(name, base);
  Set(mode("C2"), "LeftRight");
  Set(mode("T3"), "LeftRight");
  At("Methods/SaveSettings").Run(file, kStoreInFile, StorageScope::kUser);

  for (const bool inANewProcess : {false, true}) {
    SCOPED_TRACE(inANewProcess ? "in a new process" : "over other settings");
    if (inANewProcess) {
      Restart("OC0001");
    } else {
      for (const char* name : {"X1", "X2"}) At("Methods/CreateSetting").Run(name, "C4");
      Set(mode("C2"), "Off");
    }
    At("Methods/LoadSettings").Run(file, kStoreInFile, StorageScope::kUser);
    Set(mode("Base"), "TopDown");
    // Base, C1 to C4, T1 to T4.
    using Modes = std::vector<std::string>;
    EXPECT_EQ(modes(), (Modes{"TopDown", "TopDown", "LeftRight", "LeftRight", "LeftRight",
                              "TopDown", "TopDown", "LeftRight", "LeftRight"}));
    Set(mode("C2"), "Off");
    Set(mode("T1"), "Off");
    EXPECT_EQ(modes(), (Modes{"TopDown", "TopDown", "Off", "Off", "Off", "Off", "Off", "LeftRight",
                              "LeftRight"}));
  }
}

// The first interrupt ends a load of many settings at once, as interrupted, without its result:
// the device is not closed in order while the driver is inside the call, and a load stores
// nothing, as a save replaces what it stores whole or not at all. The settings are a chain, each
// derived from the one before, whose load takes longest.
TEST(ManySettingsInQxhost, TheFirstInterruptEndsALoadAtOnce) {
  constexpr int kDepth = 150;
  const std::string file = Home() / "chain.xml";
  std::vector<std::string> make = {"--device", "OD0001"};
  for (int i = 1; i <= kDepth; ++i) {
    const std::string base = i == 1 ? "Base" : "D" + std::to_string(i - 1);
    make.insert(make.end(), {"--call", "Methods/CreateSetting=D" + std::to_string(i) + ";" + base});
  }
  make.insert(make.end(), {"--call", "Methods/SaveSettings=" + file + ";4096;1"});
  Qxhost maker(make);
  ASSERT_EQ(maker.Finish(), 0) << maker.Errors();
  const std::string stored = ReadAll(file);

  Qxhost qxhost({"--device", "OD0001", "--call", "Methods/LoadSettings=" + file + ";4096;1",
                 "--get", "Info/LoadedSettings"});
  // Waiting for the driver, which loads on a thread of its own.
  ASSERT_TRUE(qxhost.AwaitAsleep(SYS_futex));
  qxhost.Interrupt();
  EXPECT_EQ(qxhost.Finish(), 1);
  EXPECT_EQ(qxhost.Output(), "");
  EXPECT_EQ(qxhost.Errors(), "qxhost: interrupted\n");
  EXPECT_EQ(ReadAll(file), stored);
}

}  // namespace
}  // namespace qx::test
