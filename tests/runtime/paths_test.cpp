#include "runtime/paths.h"

#include <gmock/gmock.h>

#include "os/files.h"
#include "os/registry.h"
#include "support/scoped_variable.h"
#include "support/test_home.h"

namespace qx {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST(Paths, LieInTheHomeFolderAndAreNotCreated) {
  const std::string data = test::Home() / "documents/Dorskel/Qalvex acquire";
  EXPECT_EQ(getDataPath(), data);
  EXPECT_EQ(getLogPath(), data + "/Logs");
  EXPECT_EQ(getCameraFilesPath(), data + "/CameraFiles");
  EXPECT_TRUE(std::filesystem::is_empty(test::Home()));
}

TEST(Paths, TheRegistryMovesThemAndVariablesAreExpandedOnce) {
  const test::ScopedVariable variable("QX_PUBLIC", "/srv/%QX_PUBLIC%");
  const auto key = os::RegistryKey::Create(
      os::RegistryRoot::kLocalMachine,
      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders");
  ASSERT_FALSE(key.value().WriteValue("Common Documents", "%QX_PUBLIC%\\%QX_UNSET%\\100%"));
  EXPECT_EQ(getDataPath(), "/srv/%QX_PUBLIC%/%QX_UNSET%/100%/Dorskel/Qalvex acquire");
}

TEST(Paths, ListsMatchingFilesSorted) {
  const auto folder = test::Home() / "[a]*";
  std::filesystem::create_directory(folder);
  for (const char* name : {"Cam_b.xml", "Cam_a.XML", "Cam_c.xml.bak", "Other_a.xml", "[x].txt"}) {
    ASSERT_FALSE(os::ReplaceFile(folder / name, ""));
  }
  EXPECT_THAT(ListFiles(folder, "Cam_*.xml"), ElementsAre("Cam_a.XML", "Cam_b.xml"));
  EXPECT_THAT(ListFiles(folder, "[?].txt"), ElementsAre("[x].txt"));
  EXPECT_THAT(ListFiles(test::Home() / "*", "*"), IsEmpty());
}

}  // namespace
}  // namespace qx
