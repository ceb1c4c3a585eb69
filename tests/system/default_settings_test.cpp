// Which boards load the settings that one board saves as defaults, as the README tells it.

#include <string>
#include <vector>

#include "system/qxhost_process.h"
#include "system/system_test.h"

namespace qx::test {
namespace {

// qxhost's output on `serial`, which must succeed.
std::string RunOn(const std::string& serial, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"--device", serial});
  Qxhost qxhost(arguments);
  EXPECT_EQ(qxhost.Finish(), 0) << qxhost.Errors();
  return qxhost.Output();
}

// The defaults saved on one board reach every board of the family, of another product and camera
// too; a setting saved under a board's serial number reaches that board alone, and goes again
// with its next save of defaults.
TEST(DefaultSettings, ReachTheWholeFamilyOrOneBoard) {
  const std::string mirror = "ImageProcessing/Mirror/MirrorModeGlobal";
  const std::vector<std::string> shown = {"--get", "Info/LoadedSettings", "--get", mirror};
  RunOn("OD0001", {"--set", mirror + "=LeftRight", "--call", "Methods/SaveSettingsToDefault"});
  EXPECT_EQ(RunOn("OC0001", shown), "qxOKRAN\nLeftRight\n");
  EXPECT_EQ(RunOn("PR0001", shown), "qxOKRAN\nLeftRight\n");

  RunOn("OD0001", {"--set", mirror + "=TopDown", "--call", "Methods/SaveSettings=OD0001;1;1"});
  EXPECT_EQ(RunOn("OD0001", shown), "OD0001\nTopDown\n");
  EXPECT_EQ(RunOn("OC0001", shown), "qxOKRAN\nLeftRight\n");

  RunOn("OD0001", {"--set", mirror + "=Off", "--call", "Methods/SaveSettingsToDefault"});
  EXPECT_EQ(RunOn("OD0001", shown), "qxOKRAN\nOff\n");
  EXPECT_EQ(RunOn("OC0001", shown), "qxOKRAN\nOff\n");
}

}  // namespace
}  // namespace qx::test
