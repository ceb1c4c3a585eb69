/*
 * Checks how settings and request controls are created by name from an existing one. A new setting
 * takes the values of its source until it has its own, and all controls can then choose it.
 * Refused creations must leave nothing behind, and the mode of a control decides which of its
 * entries are shown.
 */
#include <gmock/gmock.h>

#include "fixtures/host_view.h"
#include "fixtures/test_driver.h"

namespace qx::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

TEST(NamedSettings, NewSettingFollowsItsSourceAndIsOfferedToEveryControl) {
  TestDriver driver;
  // The third parameter is an output: the method fills it with the handle of the new setting.
  UParam params[] = {UParam::String("Night"), UParam::String("Base"), {}};
  ASSERT_EQ(driver["Methods/CreateSetting"].CallWith(params), 0);
  EXPECT_EQ(params[2].tag, ParamTag::kHandle);
  EXPECT_EQ(params[2].value.As<HComponent>(), driver.Setting("Night").Handle());
  // The result is the number of the request control added with the setting. Night was created
  // without one, so this is 1.
  EXPECT_EQ(driver.AddSetting("Storm", "Night"), 1);

  EXPECT_EQ(driver.Setting()["BasedOn"].GetText(), "Default");
  EXPECT_EQ(driver.Setting("Storm")["BasedOn"].GetText(), "Night");
  driver.Setting("Night")["RequestInfo/MissingData_pc"].Set("On");
  // Storm has no value of its own and follows Night even for a change made after its creation.
  // Base, further up, is not affected.
  EXPECT_EQ(driver.Setting("Storm")["RequestInfo/MissingData_pc"].GetText(), "On");
  EXPECT_EQ(driver.Setting()["RequestInfo/MissingData_pc"].GetText(), "Off");
  EXPECT_THAT(driver.Control()["Setting"].ChoiceTexts(), ElementsAre("Base", "Night", "Storm"));
  EXPECT_EQ(driver.Control()["Setting"].GetText(), "Base");
}

TEST(NamedSettings, CreationChecksItsParameters) {
  TestDriver driver;
  // Typed as a string pointer, so that it is passed as a string parameter without a value.
  const char* const kNull = nullptr;
  for (const auto& [method, kind] : {std::pair{"CreateSetting", "setting"},
                                     std::pair{"CreateRequestControl", "request control"}}) {
    SCOPED_TRACE(method);
    EXPECT_EQ(driver.Call(method, "New"), -2113);
    EXPECT_EQ(driver.Call(method, "New", kNull), -2112);
    EXPECT_THAT(host::LastErrorText(-2112), HasSubstr("is invalid(unassigned)"));
    // A number in place of the name is refused like the missing string.
    EXPECT_EQ(driver.Call(method, 7, "Base"), -2112);
    EXPECT_EQ(driver.Call(method, "New", ""), -2112);
    EXPECT_EQ(host::LastErrorText(-2112),
              std::string("The name of the source ") + kind + " must be specified");
    EXPECT_EQ(driver.Call(method, "New", "Absent"), kErrComponentNotFound);
    EXPECT_EQ(driver.Call(method, "Base", "Base"), kErrComponentAlreadyRegistered);
  }
  // None of the refused calls left a setting behind, not even those with the valid name New.
  EXPECT_THAT(driver.Control()["Setting"].ChoiceTexts(), ElementsAre("Base"));
}

TEST(NamedSettings, RequestControlShowsWhatItsModeUses) {
  TestDriver driver;
  driver.AddSetting("Other");
  const host::Component control = driver.Control("Other");
  const std::vector<std::string> all = {"Mode", "Setting", "ResultQueue", "RequestToUse"};
  // The number tells how many entries of all, counted from the front, are shown:
  // UpdateBufferLayout with 2 shows Mode and Setting.
  const std::pair<const char*, int> kShown[] = {
      {"Live", 1}, {"Trial", 4}, {"UpdateBufferLayout", 2}, {"Counting", 1}, {"Manual", 4}};
  for (const auto& [mode, count] : kShown) {
    control["Mode"].Set(mode);
    EXPECT_EQ(ShownNames(control), std::vector(all.begin(), all.begin() + count)) << mode;
    // The mode of one control does not change what another shows.
    EXPECT_EQ(ShownNames(driver.Control()), all);
  }
}

}  // namespace
}  // namespace qx::test
