// A load that asks for more settings than the tree has room for.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/error.h"
#include "system/system_test.h"

namespace qx::test {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

class SettingsRoom : public SystemTest {};

// The load fails with its code, and says that the tree holds no more settings, how many it holds
// and how many the file asks for. The settings stay as they were, values and all, and the file is
// not touched.
TEST_F(SettingsRoom, ALoadOfMoreSettingsThanFitSaysSoAndChangesNothing) {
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

}  // namespace
}  // namespace qx::test
