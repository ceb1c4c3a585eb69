#include "os/files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "support/child_process.h"
#include "support/scoped_variable.h"
#include "support/test_home.h"

namespace qx::os {
namespace {

namespace fs = std::filesystem;

TEST(Files, HomeFollowsTheEnvironment) {
  const test::ScopedVariable user("HOME", "/user");
  const test::ScopedVariable data("XDG_DATA_HOME", "/data");
  EXPECT_EQ(HomeFolder(), test::Home());
  const test::ScopedVariable noHome("QX_HOME", std::nullopt);
  EXPECT_EQ(HomeFolder(), "/data/qx");
  const test::ScopedVariable emptyData("XDG_DATA_HOME", "");
  EXPECT_EQ(HomeFolder(), "/user/.local/share/qx");
}

TEST(Files, ReplacingKeepsLinksAndPermissionsAndLeavesNoTemporary) {
  const fs::path file = test::Home() / "file";
  const fs::path link = test::Home() / "link";
  const auto ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
  ASSERT_FALSE(ReplaceFile(file, "old"));
  fs::permissions(file, ownerOnly);
  fs::create_symlink(file, link);

  const std::string bytes = std::string(100'000, '\0') + "end";
  ASSERT_FALSE(ReplaceFile(link, bytes));
  EXPECT_EQ(ReadFile(file), bytes);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::status(file).permissions(), ownerOnly);
  EXPECT_EQ(std::distance(fs::directory_iterator(test::Home()), {}), 2);
}

// A save that was killed leaves its temporary behind, file or folder; the next save into the
// folder removes it, but not one that its writer still holds, whatever the writer's number: a
// writer in another PID namespace has a number that names a thread of ours or none. A temporary
// of the older form, without a lock, tells nothing of its writer and stays.
TEST(Files, ReplacingRemovesWhatKilledWritersLeft) {
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
  const fs::path folder = test::Home();
  const auto locked = [&](TemporaryKind kind) {
    std::error_code error;
    std::optional<LockedTemporary> temporary = CreateLockedTemporaryIn(folder, error, kind);
    EXPECT_TRUE(temporary) << error.message();
    return temporary ? std::move(*temporary) : LockedTemporary{};
  };
  // Of this process, of a thread that runs: what a killed writer of another namespace leaves.
  const std::string killed = ".tmp-locked-" + std::to_string(gettid()) + "-1";
  ASSERT_FALSE(ReplaceFile(folder / killed, "killed"));
  ASSERT_TRUE(fs::create_directories(folder / (killed + "0") / "key"));
  const LockedTemporary liveFile = locked(TemporaryKind::kFile);
  const LockedTemporary liveFolder = locked(TemporaryKind::kFolder);
  ASSERT_FALSE(ReplaceFile(liveFolder.path / "name", "live"));
  const std::string older = ".tmp-" + std::to_string(dead) + "-1";
  ASSERT_FALSE(ReplaceFile(folder / older, "who knows"));
  const std::string other = ".tmp-" + std::to_string(dead) + "-other";
  ASSERT_FALSE(ReplaceFile(folder / other, "not ours"));

  ASSERT_FALSE(ReplaceFile(folder / "file", "new"));
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{liveFile.path.filename(), liveFolder.path.filename(),
                                          older, other, "file"}));
  EXPECT_EQ(ReadFile(liveFolder.path / "name"), "live");
}

// Its lock, not a thread's number, tells that a temporary is in use: a cleaner that sees none of
// the writer's threads, in another PID namespace say, leaves it alone all the same.
TEST(Files, ALockedTemporaryStaysWhileItIsOpen) {
  const fs::path folder = test::Home();
  std::error_code error;
  std::optional<LockedTemporary> temporary = CreateLockedTemporaryIn(folder, error);
  ASSERT_TRUE(temporary) << error.message();
  EXPECT_EQ(temporary->path.parent_path(), folder);
  const fs::path path = temporary->path;
  ASSERT_FALSE(ReplaceFile(folder / "file", "new"));  // the driver's own cleaning passes it over

  RemoveUnlockedTemporaries(folder);
  EXPECT_TRUE(fs::exists(path));
  temporary.reset();  // as when its writer is killed
  RemoveUnlockedTemporaries(folder);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::exists(folder / "file"));
}

TEST(Files, WritersOfOneFileInTwoProcessesLeaveEachOtherAlone) {
  constexpr int kWrites = 100;
  const fs::path file = test::Home() / "file";
  test::ChildProcess writer([&](const test::ChildProcess& parent) {
    parent.Meet();
    for (int i = 0; i < kWrites; ++i) {
      if (ReplaceFile(file, "child")) _exit(1);
    }
  });
  ASSERT_TRUE(writer.Meet());
  for (int i = 0; i < kWrites; ++i) ASSERT_FALSE(ReplaceFile(file, "parent"));
  EXPECT_TRUE(writer.Join());
}

TEST(Files, FailuresGiveTheirReason) {
  std::error_code error;
  EXPECT_FALSE(ReadFile(test::Home() / "missing", &error));
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
  EXPECT_FALSE(ReadFile(test::Home(), &error));
  EXPECT_EQ(error, std::errc::is_a_directory);
  EXPECT_EQ(ReplaceFile(test::Home() / "missing/file", "x"), std::errc::no_such_file_or_directory);
  EXPECT_EQ(ReplaceFile(test::Home(), "x"), std::errc::is_a_directory);
  error = ReplaceFile("/dev/null", "x");
  EXPECT_EQ(error, std::errc::not_supported);
  EXPECT_EQ(error.message(), "not a plain file");
}

TEST(Files, EscapedNamesAreShortHarmlessAndDistinct) {
  const std::string longText(1000, '/');
  const std::string texts[] = {"..", "a/b", "a%2Fb", "A/b", longText + "1", longText + "2"};
  std::set<std::string> names;
  for (const std::string& text : texts) {
    const std::string name = EscapeFileName(text);
    EXPECT_EQ(name.find_first_of("./"), std::string::npos) << name;
    EXPECT_LE(name.size(), 200u);
    EXPECT_TRUE(names.insert(name).second) << name;
  }
}

}  // namespace
}  // namespace qx::os
