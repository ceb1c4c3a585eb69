/*
 * Checks that the tree of settings, given as a map from a name to its parent, survives storage in
 * the registry, in stored text and in an XML file. The processor writes the tree into a setting
 * that exists already, so the tests for text and files save a small one first. Entries that do not
 * lead to Base are dropped on the way, and damaged input yields what can still be read. The last
 * test forces a write to fail and expects the old file to be intact.
 */
#include "driver/settings/setting_hierarchy.h"

#include <gmock/gmock.h>
#include <sys/resource.h>

#include <csignal>

#include "driver/settings/hierarchy_registry.h"
#include "driver/settings/hierarchy_xml.h"
#include "fixtures/test_driver.h"
#include "os/files.h"
#include "support/child_process.h"
#include "support/test_home.h"

namespace qx {
namespace {

using enum StorageScope;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

const std::string kSettingXml = "<PropList><PropList/></PropList>";
const HierarchyMap kChain{{"Base", ""}, {"A", "Base"}, {"B", "A"}};

class SettingHierarchy : public testing::Test {
 protected:
  // Saves the setting both as a file and as stored text under the same name, so a test can use
  // either store.
  void SaveSetting(const std::string& xml = kSettingXml) const {
    ASSERT_FALSE(os::ReplaceFile(name_ + ".xml", xml));
    ASSERT_EQ(qxPropStoreSettingData(name_.c_str(), xml.data(), xml.size()), 0);
  }
  std::string File() const { return os::ReadFile(name_ + ".xml").value(); }

  const test::TestDeviceEntry device_;
  const SettingHierarchyProcessor processor_{device_.Log()};
  const std::string name_ = test::Home() / "setting";
};

TEST_F(SettingHierarchy, EveryStoreGivesBackWhatLeadsToBaseUnderAnyName) {
  HierarchyMap expected = kChain;
  for (const char* name :
       {"a", "a~", "q\"<&>'", "x/y", "x\\y", "..", " \t\n", "\x01\xFF\xC3\xA4"}) {
    expected[name] = "Base";
  }
  expected["below"] = "a";
  HierarchyMap stored = expected;
  // B leads to A and A to Base, so this closes a circle. Base is still taken as the root, and its
  // parent is not stored.
  stored["Base"] = "B";  // a loop
  stored["Stray"] = "Missing";
  for (const StorageFlags flags :
       {kStoreInRegistry, kStoreInRegistry | kStoreVolatile, kStoreAsText, kStoreDefault}) {
    // Starts each round with a setting that has no table, so that a result cannot come from the
    // round before.
    SaveSetting();
    processor_.store(name_, stored, flags, kUser);
    EXPECT_EQ(processor_.query(name_, flags, kUser), expected) << flags;
  }
}

TEST_F(SettingHierarchy, RegistryTreeIsPerScopeAndReplacedWhole) {
  EXPECT_THROW(processor_.query("S", kStoreInRegistry, kSystem), ECantAccessData);
  processor_.store("S", {{"Old", "Base"}}, kStoreInRegistry, kSystem);
  processor_.store("S", kChain, kStoreInRegistry, kSystem);
  // An empty map leaves the stored tree as it was: A is still found below.
  processor_.store("S", {}, kStoreInRegistry, kSystem);
  const auto key = os::RegistryKey::Open(os::RegistryRoot::kLocalMachine,
                                         "SOFTWARE\\Dorskel\\Settings\\S_SettingHierarchy\\Base");
  // Old is gone, so the second store replaced the first tree instead of adding to it.
  EXPECT_THAT(key.value().SubKeyNames(), ElementsAre("A"));

  const SettingHierarchyProcessorImpl registry(device_.Log());
  // The deletion concerns the user's tree, of which there is none yet; the one of the system does
  // not count.
  EXPECT_FALSE(registry.deleteHierarchy("S"));
  processor_.store("S", kChain, kStoreInRegistry, kUser);
  EXPECT_TRUE(registry.deleteHierarchy("S"));
  // After a deletion the query gives an empty map and does not throw, and the system's tree
  // remains.
  EXPECT_THAT(processor_.query("S", kStoreInRegistry, kUser), IsEmpty());
  EXPECT_EQ(processor_.query("S", kStoreInRegistry, kSystem), kChain);
}

TEST_F(SettingHierarchy, TableGoesBeforeTheSecondList) {
  SaveSetting();
  processor_.store(name_, kChain, kStoreDefault, kUser);
  EXPECT_EQ(File(),
            "<PropList><HierarchyTable>\n<HierarchyEntry name=\"Base\">\n"
            "<HierarchyEntry name=\"A\">\n<HierarchyEntry name=\"B\">\n</HierarchyEntry>\n"
            "</HierarchyEntry>\n</HierarchyEntry>\n</HierarchyTable>\n<PropList/></PropList>");
  SaveSetting("<PropList/>");
  processor_.store(name_, kChain, kStoreDefault, kUser);
  // Without a second list there is no place for the table, and the file stays unchanged without an
  // error.
  EXPECT_EQ(File(), "<PropList/>");

  // The dot belongs to the directory, so the extension is added; an extension in capitals is
  // accepted as it is.
  EXPECT_EQ(SettingHierarchyProcessor::FileFromName("a.b\\c"), "a.b\\c.xml");
  EXPECT_EQ(SettingHierarchyProcessor::FileFromName("a/b.XML"), "a/b.XML");
}

TEST_F(SettingHierarchy, DamagedXmlGivesWhatCanBeRead) {
  // Holds an entry without a name, tables inside the table, a second A below the first and an
  // abrupt end. The first A keeps Base as its parent, so the chain still comes out whole.
  SaveSetting(
      "<R><HierarchyTable><HierarchyEntry name='Base'><HierarchyEntry/><HierarchyEntry name='A'>"
      "<HierarchyTable/><HierarchyEntry name='B'/><HierarchyEntry name='A'/><HierarchyTable/><");
  EXPECT_EQ(processor_.query(name_, kStoreDefault, kUser), kChain);
  EXPECT_THAT(device_.LogText(), AllOf(HasSubstr("Unhandled XML tag detected: R."),
                                       HasSubstr("HierarchyEntry element without a name attribute"),
                                       HasSubstr("Nested hierarchy table detected"),
                                       HasSubstr("more than one hierarchy tables detected"),
                                       HasSubstr("XML error: ")));
}

TEST_F(SettingHierarchy, MissingSettingCannotBeAccessed) {
  for (const StorageFlags flags : {kStoreAsText, kStoreDefault}) {
    EXPECT_THROW(processor_.store(name_, kChain, flags, kUser), ECantAccessData);
    EXPECT_THROW(processor_.query(name_, flags, kUser), ECantAccessData);
  }
  EXPECT_THAT(device_.LogText(), HasSubstr("Cannot open file " + name_ + ".xml for reading."));
}

TEST(SettingHierarchyFile, FailedRewriteRaisesAndLeavesTheSettingWhole) {
  const std::string path = test::Home() / "setting.xml";
  ASSERT_FALSE(os::ReplaceFile(path, kSettingXml));
  // The size limit and the ignored signal apply to a whole process, so they are set in a child and
  // spare the other tests.
  test::ChildProcess onAFullDisk([&](auto&) {
    // Ignored, the signal no longer ends the process, and the write beyond the limit fails with an
    // error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    // Ten bytes are fewer than the 32 of the setting alone, so the new file cannot be completed.
    const rlimit limit{10, 10};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      SettingHierarchyProcessor(ProcessLog()).store(path, kChain, kStoreDefault, kUser);
      // Reached if the store did not throw; the exit code then makes Join fail.
      _exit(1);
    } catch (const ECantAccessData&) {
    }
  });
  EXPECT_TRUE(onAFullDisk.Join());
  EXPECT_EQ(os::ReadFile(path), kSettingXml);
}

}  // namespace
}  // namespace qx
