/*
 * Stores settings, system values and document files through the driver's own methods and checks
 * what is loaded back. The fixture keeps the driver in an optional and Reopen replaces it, so what
 * a test then finds in the new driver was loaded and not left in memory. SettingUsedBy runs a real
 * capture to learn which setting took effect, and CountingStep sits in the processing chain to
 * count updates.
 */
#include "driver/settings/stored_settings.h"

#include <gmock/gmock.h>

#include <optional>

#include "driver/settings/setting_hierarchy.h"
#include "fixtures/test_driver.h"
#include "os/files.h"
#include "runtime/property/property_builder.h"
#include "support/test_home.h"

namespace qx {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

constexpr int kRegistry = 1;
constexpr int kUser = 1;
constexpr int kSystemWide = 0;

// A step with one setting, "Value", which counts its updates.
struct CountingStep : CFuncObj {
  explicit CountingStep(CDriver& owner) : CFuncObj(owner, "Counting") {
    AddProperty(GetSettingList(), IntProperty{.name = "Value", .value = 0});
  }
  int Execute(CProcHead& request) override { return ExecuteNext(request); }
  void Update() override { ++updates; }

  int updates = 0;
};

constexpr StepDescription kSteps[] = {
    {ChainPosition::kMirror, [](CDriver& owner) -> std::unique_ptr<CFuncObj> {
       return std::make_unique<CountingStep>(owner);
     }}};

class StoredSetting : public testing::Test {
 protected:
  StoredSetting() { Reopen(); }

  // emplace destroys the old driver before it builds the next, so two never exist at the same
  // time.
  void Reopen() { driver_.emplace(test::TestDriverOptions{.steps = kSteps}); }
  template <typename... Arguments>
  int Call(std::string_view method, const Arguments&... arguments) const {
    return driver_->Call(method, arguments...);
  }
  host::Component At(std::string_view path) const { return (*driver_)[path]; }
  host::Component Value(std::string_view setting = "Base") const {
    return driver_->Setting(setting)["ImageProcessing/Value"];
  }
  // Each as "name<what it is based on".
  std::vector<std::string> Settings() const {
    std::vector<std::string> settings;
    for (const host::Component setting : At("ImagingSubsystem/Setting").Entries()) {
      settings.push_back(setting.Name() + '<' + setting["BasedOn"].GetText());
    }
    return settings;
  }
  // Captures with the named control and reads the setting's name from the request, so the answer
  // is what was applied and not what the control shows. The request is unlocked only after the
  // text was taken.
  std::string SettingUsedBy(const std::string& control) const {
    const int request = driver_->Capture(IndexOf(driver_->Control(control).Handle()));
    const std::string name = driver_->Request(request)["Info/SettingUsed"].GetText();
    driver_->Unlock(request);
    return name;
  }
  // The cast is unchecked: it relies on kSteps placing its one step directly behind the camera.
  int Updates() const { return static_cast<CountingStep*>(driver_->Camera().Next())->updates; }

  std::optional<test::TestDriver> driver_;
  const std::string name_ = test::Home() / "saved";
};

TEST(SettingStorageFlags, KeepOnlyThePlace) {
  // Flag 1 wins over 0x4000, and without either the result is 0x1000. Flag 2 counts only beside 1:
  // 7 gives 3, but 0xC6, which has 2 without 1, gives 0x1000.
  constexpr std::pair<unsigned, unsigned> kCases[] = {
      {1, 1}, {7, 3}, {0x4001, 1}, {0x4004, 0x4000}, {0, 0x1000}, {0xC6, 0x1000}};
  for (const auto& [flags, mapped] : kCases) {
    EXPECT_EQ(GetSettingStorageFlags(StorageFlags{flags}), mapped) << flags;
  }
}

TEST_F(StoredSetting, EveryStoreBringsBackSettingsValuesAndInheritance) {
  for (const auto& [flags, scope] : {std::pair{1, 1}, {5, 0}, {0, 1}, {0x4000, 0}}) {
    SCOPED_TRACE(flags);
    Reopen();
    driver_->AddSetting("Default");
    // The ampersand and the quote need escaping in XML, so this name also tests the file format.
    driver_->AddSetting("A&\"B", "Default");
    Value().Set(1);
    // Each round stores another number (3, 7, 2, 0x4002), so data left by an earlier round cannot
    // pass for this one's, and none equals the inherited 1.
    Value("A&\"B").Set(flags + 2);
    ASSERT_EQ(Call("SaveSettings", name_, flags, scope), 0);

    Reopen();
    // This setting is not in the store, and the load has to remove it.
    driver_->AddSetting("Other");
    const int updates = Updates();
    // The second load meets settings that exist already and must not duplicate them. Each load may
    // update the chain just once, however many values it changes.
    for (int load = 0; load < 2; ++load) ASSERT_EQ(Call("LoadSettings", name_, flags, scope), 0);
    EXPECT_EQ(Updates(), updates + 2);
    EXPECT_THAT(Settings(), ElementsAre("Base<Default", "Default<Base", "A&\"B<Default"));
    EXPECT_EQ(Value("Default").Get(), 1);
    // Changing Base after the load shows that inheritance itself came back: Default follows, while
    // the setting with its own value does not.
    Value().Set(-1);
    EXPECT_EQ(Value("Default").Get(), -1);
    EXPECT_EQ(Value("A&\"B").Get(), flags + 2);
  }
}

TEST_F(StoredSetting, RequestControlsStayOnTheSettingOfTheSameName) {
  // B is created before A but comes back behind it, so a control that kept its setting by position
  // would end up on the wrong one.
  driver_->AddSetting("B");
  driver_->AddSetting("A");
  ASSERT_EQ(Call("SaveSettingsToDefault"), 0);
  driver_->AddSetting("Unsaved");
  // Follower is tied to the control B, not to a copy of its setting, as the last two lines show.
  ASSERT_EQ(Call("CreateRequestControl", "Follower", "B"), 0);

  ASSERT_EQ(Call("LoadSettingsFromDefault"), 0);
  EXPECT_THAT(driver_->Control()["Setting"].ChoiceTexts(), ElementsAre("Base", "A", "B"));
  EXPECT_THAT(driver_->Request(0)["Info/SettingUsed"].ChoiceTexts(), ElementsAre("Base", "A", "B"));
  for (const char* name : {"Base", "A", "B"}) EXPECT_EQ(SettingUsedBy(name), name);
  EXPECT_EQ(SettingUsedBy("Unsaved"), "Base");
  EXPECT_EQ(SettingUsedBy("Follower"), "B");
  driver_->Control("B")["Setting"].Set("A");
  EXPECT_EQ(SettingUsedBy("Follower"), "A");
}

TEST_F(StoredSetting, WithOnlyBaseNoHierarchyIsStoredAndOtherSettingsSurviveTheLoad) {
  ASSERT_EQ(Call("SaveSettings", name_, 0, kUser), 0);
  EXPECT_THAT(os::ReadFile(name_ + ".xml").value(), testing::Not(HasSubstr("Hierarchy")));
  // The file names no hierarchy, so the load has nothing to rebuild the list from and leaves A
  // alone.
  driver_->AddSetting("A");
  ASSERT_EQ(Call("LoadSettings", name_, 0, kUser), 0);
  EXPECT_THAT(Settings(), ElementsAre("Base<Default", "A<Base"));
}

TEST_F(StoredSetting, AutomaticLoadPrefersTheMoreSpecificNameAndThenTheUsersScope) {
  EXPECT_EQ(At("Info/LoadedSettings").GetText(), "none");
  int value = 0;
  // The names run from general to specific and nothing is deleted in between, so each save must
  // beat all earlier ones: TestProduct with user scope stores 6 and wins over the values 1 to 5.
  for (const char* name : {"Default", "TestFamily", "TestProduct", "TD0001"}) {
    for (const int scope : {kSystemWide, kUser}) {
      Value().Set(++value);
      ASSERT_EQ(Call("SaveSettings", name, kRegistry, scope), 0);
      Reopen();
      EXPECT_EQ(Value().Get(), value);
      EXPECT_EQ(At("Info/LoadedSettings").GetText(), name);
    }
  }
  EXPECT_THAT(driver_->LogText(), HasSubstr("Device specific setting with user scope restored"));

  // 0 differs from the stored 8, so a load that happened in spite of NoLoad would show.
  Value().Set(0);
  driver_->Device().Entry(device_entry::kLoadSettings).WriteString("NoLoad");
  driver_->AutoLoadSettings();
  EXPECT_EQ(Value().Get(), 0);
  EXPECT_EQ(At("Info/LoadedSettings").GetText(), "none");
}

TEST_F(StoredSetting, SavingTheDefaultRemovesTheDevicesOwnSetting) {
  // A second setting is needed for a hierarchy to be stored, whose removal is checked at the end.
  driver_->AddSetting("A");
  ASSERT_EQ(Call("SaveSettings", "TD0001", kRegistry, kUser), 0);
  // Set after the device's own save, so the six requests found later can only come from the
  // default.
  At("System/RequestCount").Set(6);
  ASSERT_EQ(Call("SaveSettingsToDefault"), 0);
  Reopen();
  EXPECT_EQ(At("Info/LoadedSettings").GetText(), "TestFamily");
  EXPECT_EQ(At("ImagingSubsystem/Requests").Count(), 6);
  EXPECT_THAT(SettingHierarchyProcessor(driver_->Log())
                  .query("TD0001", kStoreInRegistry, StorageScope::kUser),
              testing::IsEmpty());
}

TEST_F(StoredSetting, SystemListIsStoredApartAndLoadedAtOpen) {
  At("System/RequestCount").Set(5);
  Value().Set(1);
  ASSERT_EQ(Call("SaveSystemToDefault"), 0);
  EXPECT_EQ(qxPropLoadSetting("TestFamily_SYS", kStoreInRegistry, StorageScope::kUser), 0);
  Reopen();
  EXPECT_EQ(At("ImagingSubsystem/Requests").Count(), 5);
  // Value was 1 when the system list was saved; 0 shows that it was not stored along with it.
  EXPECT_EQ(Value().Get(), 0);
}

TEST_F(StoredSetting, DocumentFileHoldsTheTemplates) {
  // Looks the component up on each call, because Reopen replaces the driver and its lists.
  const auto templateValue = [&] {
    return driver_->Lists().settingTemplate.FindComponent("Value");
  };
  templateValue().WriteInt(7);
  ASSERT_EQ(Call("SaveDocFile", name_), 0);
  Reopen();
  ASSERT_EQ(Call("LoadDocFile", name_), 0);
  EXPECT_EQ(templateValue().ReadInt(), 7);
  EXPECT_EQ(Value().Get(), 7);
}

TEST_F(StoredSetting, MissingOrDamagedFilesFailWithTheirCodes) {
  // A missing file is reported by code and error text alone; the log must stay as it is here.
  const std::string log = driver_->LogText();
  EXPECT_EQ(Call("LoadSettings", name_, 0, kUser), -2025);
  EXPECT_EQ(Call("LoadSettingsFromDefault"), -2025);
  EXPECT_EQ(Call("LoadDocFile", name_), -2025);
  EXPECT_THAT(LastPropHandlingErrorText(), HasSubstr("Failed to load doc file to " + name_));
  EXPECT_EQ(driver_->LogText(), log);

  driver_->AddSetting("A");
  ASSERT_EQ(Call("SaveSettings", name_, 0, kUser), 0);
  const std::string xml = os::ReadFile(name_ + ".xml").value();
  // Cuts the file at about twenty places, from empty upwards. An empty file thus counts as
  // damaged, not as missing. The step is 0 for fewer than 20 bytes, and the loop would then not
  // end.
  for (std::size_t size = 0; size < xml.size() - 1; size += xml.size() / 20) {
    ASSERT_FALSE(os::ReplaceFile(name_ + ".xml", xml.substr(0, size)));
    EXPECT_EQ(Call("LoadSettings", name_, 0, kUser), -2035) << size;
  }
  // The failed loads must have left the existing settings in place.
  EXPECT_EQ(SettingUsedBy("A"), "A");

  // Nothing can be created below a regular file, whatever rights the process has, so this save is
  // sure to fail.
  const std::string belowAFile = name_ + ".xml/x";
  EXPECT_EQ(Call("SaveSettings", belowAFile, 0, kUser), -2025);
  EXPECT_THAT(driver_->LogText(), HasSubstr("Failed to save settings to " + belowAFile + "(0/1)"));
  EXPECT_EQ(Call("SaveDocFile", belowAFile), -2025);
}

TEST_F(StoredSetting, MethodsCheckTheirParameters) {
  const char* const null = nullptr;
  for (const char* method : {"SaveSettings", "LoadSettings", "SaveDocFile", "LoadDocFile"}) {
    SCOPED_TRACE(method);
    EXPECT_EQ(Call(method), -2112);  // without even an array
    // An array with a count of 0 is a wrong count (-2113), while no array at all is an invalid
    // parameter (-2112).
    UParam unused;
    std::intptr_t withEmptyArray = 0;
    qxPropCallMethod(At("Methods")[method].Handle(), &unused, 0, &withEmptyArray);
    EXPECT_EQ(withEmptyArray, -2113);
    EXPECT_EQ(Call(method, null, 0, 0), -2112);
    EXPECT_EQ(Call(method, 1, 0, 0), -2112);
  }
  EXPECT_EQ(Call("SaveSettings", name_, 0), -2113);
  EXPECT_EQ(LastPropHandlingErrorText(), "Invalid parameter count(got: 2, need: 3)");
}

}  // namespace
}  // namespace qx
