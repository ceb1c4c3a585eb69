/*
 * Pins down how paths are split and how command-line words become options and an ordered list of
 * steps. Refused input must surface as UsageError.
 */
#include "host/command/arguments.h"

#include <gmock/gmock.h>

#include "host/path.h"

namespace qx::host {
namespace {

using Words = std::vector<std::string>;

// A slash inside parentheses belongs to the name, and empty names from leading, doubled or
// trailing slashes vanish. A path is below another only if the match ends at a slash, so
// DeviceSpecificData is not below Device.
TEST(Paths, SplitOutsideNestedParentheses) {
  EXPECT_EQ(SplitPath("/IO/DigIn0(J1.31(+)/J1.65(-))//Mode/"),
            (Words{"IO", "DigIn0(J1.31(+)/J1.65(-))", "Mode"}));
  EXPECT_EQ(PathBelow("Device", "Device/Serial"), "Serial");
  EXPECT_EQ(PathBelow("Device", "Device"), "");
  EXPECT_EQ(PathBelow("Device", "DeviceSpecificData/X"), std::nullopt);
}

// Values split at the first "=" outside parentheses and grabs at the first colon. "M" has no
// value, "M=" an empty one. An option takes the next word even if that looks like an option.
TEST(Arguments, KeepTheStepsInOrder) {
  const Arguments arguments = ParseArguments(
      Words{"--set", "A(x=y)/B=c=d", "--device", "OD0001", "--grab", "3:a:#.png", "--call", "M",
            "--call", "M=", "--get", "--list", "--describe", "P", "--grab", "10"});
  EXPECT_EQ(arguments.serial, "OD0001");
  EXPECT_EQ(arguments.steps, (std::vector<Step>{{Step::kSet, "A(x=y)/B", "c=d"},
                                                {Step::kGrab, "a:#.png", std::nullopt, 3},
                                                {Step::kCall, "M"},
                                                {Step::kCall, "M", ""},
                                                {Step::kGet, "--list"},
                                                {Step::kDescribe, "P"},
                                                {Step::kGrab, "", std::nullopt, 10}}));
  EXPECT_TRUE(ParseArguments(Words{"--list"}).list);
  EXPECT_TRUE(ParseArguments(Words{"--get", "X", "--help"}).help);
}

TEST(Arguments, BadUsageIsRefused) {
  // Several frames need a "#" in the file name, and --list cannot be combined with steps.
  const Words cases[] = {{},
                         {"--get"},
                         {"--unknown"},
                         {"--device", "OD0001"},
                         {"--set", "NoValue"},
                         {"--grab", "0"},
                         {"--grab", "3x"},
                         {"--grab", "99999999999"},
                         {"--grab", "1:frame.jpg"},
                         {"--grab", "2:frame.png"},
                         {"--list", "--get", "X"}};
  for (const Words& words : cases) {
    EXPECT_THROW(ParseArguments(words), UsageError) << testing::PrintToString(words);
  }
}

}  // namespace
}  // namespace qx::host
