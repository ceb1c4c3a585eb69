#include "os/registry.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <thread>

#include "os/files.h"
#include "support/child_process.h"
#include "support/test_home.h"

namespace qx::os {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;

RegistryKey Settings() {
  return RegistryKey::Create(RegistryRoot::kCurrentUser, "Software\\Settings\\").value();
}

TEST(Registry, ReadingCreatesNothing) {
  std::error_code error;
  EXPECT_FALSE(RegistryKey::Open(RegistryRoot::kCurrentUser, "Software\\Settings", &error));
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
  EXPECT_TRUE(fs::is_empty(test::Home()));
}

TEST(Registry, RootsAreSeparateAndNamesIgnoreCase) {
  const std::string bytes("a\0b", 3);
  ASSERT_FALSE(Settings().WriteValue("Value", bytes));
  ASSERT_TRUE(Settings().CreateSubKey("Value"));
  ASSERT_TRUE(Settings().CreateSubKey("VALUE"));

  EXPECT_FALSE(RegistryKey::Open(RegistryRoot::kLocalMachine, "Software\\Settings"));
  const auto key = RegistryKey::Open(RegistryRoot::kCurrentUser, "SOFTWARE\\settings").value();
  EXPECT_EQ(key.ReadValue("vALUE"), bytes);
  EXPECT_THAT(key.SubKeyNames(), ElementsAre("Value"));
  EXPECT_TRUE(key.DeleteValue("value"));
  EXPECT_FALSE(key.ReadValue("Value"));
}

TEST(Registry, AnyNameStaysInsideItsKey) {
  const std::vector<std::string> names = {"",     "..",   "../../out",          "/abs",
                                          "a\\b", "name", std::string(300, 'x')};
  const RegistryKey key = Settings();
  for (const std::string& name : names) {
    ASSERT_TRUE(key.CreateSubKey(name)) << name;
    ASSERT_FALSE(key.WriteValue(name, name)) << name;
  }
  EXPECT_EQ(key.SubKeyNames(), names);
  for (const std::string& name : names) {
    EXPECT_EQ(key.ReadValue(name), name);
    EXPECT_TRUE(key.DeleteSubKey(name));
  }
  const auto parent = RegistryKey::Open(RegistryRoot::kCurrentUser, "Software").value();
  EXPECT_THAT(parent.SubKeyNames(), ElementsAre("Settings"));
}

TEST(Registry, DeletesWholeBranches) {
  const RegistryKey leaf = Settings().CreateSubKey("A")->CreateSubKey("B").value();
  ASSERT_FALSE(leaf.WriteValue("v", "1"));
  EXPECT_TRUE(Settings().DeleteSubKey("a"));
  EXPECT_FALSE(Settings().DeleteSubKey("a"));
  EXPECT_FALSE(leaf.ReadValue("v"));
  EXPECT_TRUE(leaf.WriteValue("v", "2")) << "a deleted key must not come back";
  EXPECT_THAT(Settings().CreateSubKey("A")->SubKeyNames(), IsEmpty());
}

TEST(Registry, VolatileKeysDoNotSurviveARestart) {
  const RegistryKey key = Settings();
  ASSERT_TRUE(key.CreateSubKey("Kept"));
  ASSERT_TRUE(key.CreateSubKey("Lost", KeyLifetime::kVolatile)->CreateSubKey("Child"));
  EXPECT_THAT(key.SubKeyNames(), ElementsAre("Kept", "Lost"));

  for (const auto& entry : fs::recursive_directory_iterator(test::Home())) {
    if (entry.path().filename() != "boot") continue;
    ASSERT_FALSE(ReplaceFile(entry.path(), "an earlier run of the machine"));
  }
  EXPECT_THAT(key.SubKeyNames(), ElementsAre("Kept"));
  EXPECT_FALSE(key.OpenSubKey("Lost"));
  EXPECT_THAT(key.CreateSubKey("Lost").value().SubKeyNames(), IsEmpty());
}

// Damage may take a key's name file; its values stay readable, and creating it names it again.
TEST(Registry, KeyWithoutItsNameIsCompletedByCreating) {
  ASSERT_FALSE(Settings().CreateSubKey("Inner")->WriteValue("v", "1"));
  const fs::path folder = test::Home() / "registry/user/software.key/settings.key/inner.key";
  ASSERT_TRUE(fs::remove(folder / "name"));
  EXPECT_THAT(Settings().SubKeyNames(), IsEmpty());
  EXPECT_EQ(Settings().OpenSubKey("Inner")->ReadValue("v"), "1");

  ASSERT_FALSE(Settings().CreateSubKey("INNER")->WriteValue("w", "2"));
  EXPECT_THAT(Settings().SubKeyNames(), ElementsAre("INNER"));
  EXPECT_EQ(Settings().OpenSubKey("inner")->ReadValue("v"), "1");
}

TEST(Registry, AValueThatCannotBeReadSaysWhy) {
  const RegistryKey key = Settings();
  const fs::path folder = test::Home() / "registry/user/software.key/settings.key";
  ASSERT_EQ(mkfifo((folder / "fifo.value").c_str(), 0600), 0);
  std::error_code error;
  EXPECT_FALSE(key.ReadValue("Fifo", &error));
  EXPECT_EQ(error, std::errc::not_supported);
  EXPECT_EQ(DescribeRegistryFailure(RegistryRoot::kCurrentUser, "Software\\Settings", "Fifo",
                                    RegistryAccess::kRead, error),
            "the file '" + (folder / "fifo.value").string() + "' can't be read: not a plain file");
  EXPECT_FALSE(key.ReadValue("Missing", &error));
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
  EXPECT_EQ(
      DescribeRegistryFailure(RegistryRoot::kLocalMachine, "A\\B", "v", RegistryAccess::kWrite,
                              std::make_error_code(std::errc::permission_denied)),
      "the folder '" + (test::Home() / "registry/machine").string() +
          "' can't be made: Permission denied");
}

TEST(Registry, ThreadsMayCreateTheSameKey) {
  std::jthread threads[4];
  for (std::jthread& thread : threads) {
    thread = std::jthread(
        [] { EXPECT_TRUE(RegistryKey::Create(RegistryRoot::kLocalMachine, "a\\b\\c\\d")); });
  }
}

TEST(Registry, AValueIsWholeWhileItIsWrittenAndAfterItsWriterIsKilled) {
  const std::string first(200'000, 'a');
  const std::string second(100'000, 'b');
  const RegistryKey key = Settings();
  ASSERT_FALSE(key.WriteValue("v", first));
  test::ChildProcess writer([&](const test::ChildProcess& parent) {
    parent.Meet();
    while (!key.WriteValue("v", second) && !key.WriteValue("v", first)) {
    }
  });
  const auto isWhole = [&] {
    const auto value = key.ReadValue("v");
    return value == first || value == second;
  };
  ASSERT_TRUE(writer.Meet());
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(isWhole());
  writer.Kill();
  EXPECT_TRUE(isWhole());
}

// A value and a branch of keys, committed together, belong together also when their writer is
// killed at any point of a commit.
TEST(Registry, ATransactionIsWholeAfterItsWriterIsKilled) {
  constexpr int kDepth = 3;
  const RegistryKey key = Settings();
  const auto commit = [&](const std::string& generation) {
    RegistryTransaction transaction(key);
    std::optional branch = transaction.ReplaceSubKey("Branch", KeyLifetime::kVolatile);
    for (int depth = 0; branch && depth < kDepth; ++depth) {
      branch = branch->CreateSubKey(generation, KeyLifetime::kVolatile);
    }
    return branch && !transaction.WriteValue("Generation", generation) && !transaction.Commit();
  };
  const auto branchOf = [&] {
    std::vector<std::string> names;
    for (std::optional branch = key.OpenSubKey("Branch"); branch;) {
      const std::vector<std::string> below = branch->SubKeyNames();
      if (below.size() != 1) break;
      names.push_back(below.front());
      branch = branch->OpenSubKey(below.front());
    }
    return names;
  };
  ASSERT_TRUE(commit("0"));

  for (int round = 1; round <= 5; ++round) {
    test::ChildProcess writer([&](const test::ChildProcess& parent) {
      parent.Meet();
      for (int generation = 1; commit(std::to_string(generation)); ++generation) {
      }
    });
    ASSERT_TRUE(writer.Meet());
    // Each round the kill comes after a few more commits, at whatever point the writer has got to.
    for (std::string seen = key.ReadValue("Generation").value(); std::stoi(seen) < round;) {
      seen = key.ReadValue("Generation").value_or(seen);
    }
    writer.Kill();

    const std::string generation = key.ReadValue("Generation").value();
    EXPECT_EQ(branchOf(), std::vector<std::string>(kDepth, generation)) << round;
    ASSERT_TRUE(commit("0"));
  }

  // Killed after the commit, before all was moved into place: the next reader completes it.
  {
    RegistryTransaction transaction(key);
    ASSERT_TRUE(transaction.ReplaceSubKey("Branch", KeyLifetime::kPermanent)
                    ->CreateSubKey("cut")
                    ->CreateSubKey("cut")
                    ->CreateSubKey("cut"));
    ASSERT_FALSE(transaction.WriteValue("Generation", "cut"));
    std::vector<fs::path> drafts;
    for (const auto& entry : fs::recursive_directory_iterator(test::Home())) {
      if (entry.path().filename().string().starts_with(".tmp-")) drafts.push_back(entry.path());
    }
    ASSERT_EQ(drafts.size(), 1u);
    fs::rename(drafts.front(), drafts.front().parent_path() / ".committed");
  }
  EXPECT_EQ(key.ReadValue("Generation"), "cut");
  EXPECT_EQ(branchOf(), std::vector<std::string>(kDepth, "cut"));
  EXPECT_THAT(key.SubKeyNames(), ElementsAre("Branch"));
}

}  // namespace
}  // namespace qx::os
