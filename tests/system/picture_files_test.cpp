// The files that qxhost writes pictures to: what their rights and links say, what killed runs left
// beside them, one name for many frames, and an interrupt while a write blocks.

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "system/qxhost_process.h"
#include "system/system_test.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;

using testing::HasSubstr;

constexpr char kSerial[] = "OD0001";

std::optional<std::string> ContentsOf(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return std::nullopt;
  std::ostringstream contents;
  contents << stream.rdbuf();
  return contents.str();
}

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

std::optional<std::uintmax_t> SizeOf(const fs::path& file) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(file, error);
  return error ? std::nullopt : std::optional(size);
}

// The bytes of the raw Mono8 frame that the first line, "frame 0: OK Mono8 248x250", tells of.
std::optional<std::uintmax_t> RawBytesOf(const std::string& output) {
  std::uintmax_t width = 0, height = 0;
  if (std::sscanf(output.c_str(), "frame 0: OK Mono8 %jux%ju", &width, &height) != 2) {
    return std::nullopt;
  }
  return width * height;
}

// As an ordinary user, in a folder that takes new files and in one that does not.
TEST(PictureFiles, TheRightsOfAFileAndOfItsFolderAreKept) {
  GiveToUnprivilegedUser(Home());
  const fs::path open = Home() / "open", shut = Home() / "shut";
  for (const fs::path& folder : {open, shut}) {
    fs::create_directory(folder);
    GiveToUnprivilegedUser(folder);
  }
  const struct {
    fs::path file;
    std::optional<fs::perms> old;  // the file's rights, with "old" in it
    bool isWritten;
  } cases[] = {
      {open / "protected.raw", fs::perms(0444), false},
      {shut / "writable.raw", fs::perms(0666), true},  // in place, as the only way
      {shut / "new.raw", std::nullopt, false},
  };
  for (const auto& [file, old, isWritten] : cases) {
    if (!old) continue;
    std::ofstream(file) << "old";
    GiveToUnprivilegedUser(file);
    fs::permissions(file, *old);
  }
  fs::permissions(shut, fs::perms(0555));

  for (const auto& [file, old, isWritten] : cases) {
    SCOPED_TRACE(file);
    Qxhost qxhost({"--device", kSerial, "--grab", "1:" + file.string()}, RunAs::kUnprivileged);
    EXPECT_EQ(qxhost.Finish(), isWritten ? 0 : 1);
    if (isWritten) {
      EXPECT_EQ(SizeOf(file), RawBytesOf(qxhost.Output()));
    } else {
      EXPECT_THAT(qxhost.Errors(),
                  HasSubstr(file.string() + ": Cannot write the file: Permission denied"));
      const std::optional<std::string> left = ContentsOf(file);
      EXPECT_TRUE(left == (old ? std::optional<std::string>("old") : std::nullopt))
          << "it holds " << left.value_or("").size() << " bytes";
    }
    if (old) {
      EXPECT_EQ(fs::status(file).permissions(), *old);
    }
  }
  EXPECT_EQ(NamesIn(open), std::set<std::string>{"protected.raw"});
  EXPECT_EQ(NamesIn(shut), std::set<std::string>{"writable.raw"});
}

TEST(PictureFiles, ALinkIsWrittenThroughAlsoWhenItsTargetIsNotThereYet) {
  fs::create_directory(Home() / "elsewhere");
  std::ofstream(Home() / "present.raw") << "old";
  const std::pair<const char*, fs::path> links[] = {
      {"dangling.raw", "target.raw"},      {"far.raw", Home() / "elsewhere/far-target.raw"},
      {"chained.raw", "middle.raw"},       {"middle.raw", "elsewhere/../chain-target.raw"},
      {"present-link.raw", "present.raw"},
  };
  for (const auto& [link, target] : links) fs::create_symlink(target, Home() / link);

  const std::pair<const char*, fs::path> cases[] = {
      {"dangling.raw", Home() / "target.raw"},
      {"far.raw", Home() / "elsewhere/far-target.raw"},
      {"chained.raw", Home() / "chain-target.raw"},
      {"present-link.raw", Home() / "present.raw"},
  };
  for (const auto& [link, lands] : cases) {
    SCOPED_TRACE(link);
    Qxhost qxhost({"--device", kSerial, "--grab", "1:" + (Home() / link).string()});
    EXPECT_EQ(qxhost.Finish(), 0) << qxhost.Errors();
    EXPECT_TRUE(fs::is_symlink(Home() / link));
    EXPECT_EQ(SizeOf(lands), RawBytesOf(qxhost.Output()));
  }
}

// The number of a process that has ended, like the thread of a killed writer.
pid_t EndedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// Each picture of the grab goes into a folder of its own.
TEST(PictureFiles, TheFirstPictureInAFolderClearsWhatKilledRunsLeftThere) {
  const std::string stale = ".tmp-" + std::to_string(EndedProcess()) + "-1";
  const std::string live = ".tmp-" + std::to_string(getpid()) + "-2";
  const std::string unlike = ".tmp-notes";
  const std::vector<fs::path> folders = {Home() / "frames-0", Home() / "frames-1"};
  for (const fs::path& folder : folders) {
    fs::create_directory(folder);
    for (const std::string& name : {stale, live, unlike}) {
      std::ofstream(folder / name) << "\x89PNG, cut short";
    }
  }
  Qxhost qxhost({"--device", kSerial, "--grab", "2:" + (Home() / "frames-#/frame.png").string()});
  EXPECT_EQ(qxhost.Finish(), 0) << qxhost.Errors();
  for (const fs::path& folder : folders) {
    EXPECT_EQ(NamesIn(folder), (std::set<std::string>{live, unlike, "frame.png"})) << folder;
  }
}

TEST(PictureFiles, OneNameForManyFramesIsRefusedBeforeTheDeviceOpens) {
  const fs::path file = Home() / "same.png";
  const struct {
    int frames;
    int status;
  } cases[] = {{2, 2}, {1, 0}};
  for (const auto& [frames, status] : cases) {
    SCOPED_TRACE(frames);
    Qxhost qxhost({"--device", kSerial, "--grab", std::to_string(frames) + ":" + file.string()});
    EXPECT_EQ(qxhost.Finish(), status);
    EXPECT_EQ(fs::exists(file), status == 0);
    if (status != 0) {
      EXPECT_THAT(qxhost.Errors(),
                  HasSubstr("the name needs a '#' when more than one frame is grabbed"));
      EXPECT_EQ(qxhost.Output(), "");
    }
  }
}

// A FIFO that nobody opens, and a standard output that nobody reads once the pipe is full.
TEST(PictureFiles, FirstInterruptEndsAWriteThatBlocks) {
  const fs::path fifo = Home() / "fifo.png";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::vector<std::string> manyTrees = {"--device", kSerial};
  for (int i = 0; i < 16; ++i) manyTrees.insert(manyTrees.end(), {"--get", "/"});
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    Output output;
    long blockedIn;
  } cases[] = {
      {"FIFO", {"--device", kSerial, "--grab", "1:" + fifo.string()}, Output::kRead, SYS_openat},
      {"standard output", manyTrees, Output::kHeld, SYS_write},
  };
  for (const auto& [what, arguments, output, blockedIn] : cases) {
    SCOPED_TRACE(what);
    Qxhost qxhost(arguments, RunAs::kCaller, output);
    ASSERT_TRUE(qxhost.AwaitAsleep(blockedIn));
    qxhost.Interrupt();
    EXPECT_EQ(qxhost.Finish(), 1);
    EXPECT_EQ(qxhost.Errors(), "qxhost: interrupted\n");
  }
}

}  // namespace
}  // namespace qx::test
