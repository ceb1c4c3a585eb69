// The files that qxhost writes pictures to: what their rights, owners and links say, what killed
// runs left beside them, writes in place, one name for many frames, and an interrupt while a write
// blocks.

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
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

#include "os/file_descriptor.h"
#include "support/scoped_variable.h"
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

struct stat StatusOf(const fs::path& file) {
  struct stat status {};
  stat(file.c_str(), &status);
  return status;
}

// As an ordinary user in a folder that takes new files, in one that does not and in a shared sticky
// one, where only the in-place write is left; and as root on a user's file.
TEST(PictureFiles, TheRightsAndTheOwnerOfAFileAndOfItsFolderAreKept) {
  GiveToUnprivilegedUser(Home());
  const fs::path open = Home() / "open", shut = Home() / "shut", shared = Home() / "shared";
  for (const fs::path& folder : {open, shut, shared}) fs::create_directory(folder);
  GiveToUnprivilegedUser(open);
  GiveToUnprivilegedUser(shut);
  const uid_t nobody = geteuid() == 0 ? kUnprivilegedUid : geteuid();
  const struct {
    fs::path file;
    std::optional<fs::perms> old;  // the file's rights, with "old" in it
    uid_t owner;
    RunAs writer;
    std::string refusal;  // empty when it is written
  } cases[] = {
      {open / "protected.raw", fs::perms(0444), nobody, RunAs::kUnprivileged,
       "Cannot write the file: Permission denied"},
      {shut / "writable.raw", fs::perms(0666), nobody, RunAs::kUnprivileged, ""},  // in place
      {shut / "new.raw", std::nullopt, nobody, RunAs::kUnprivileged,
       "Cannot write the file: the folder " + shut.string() +
           " takes no new file: Permission denied"},
      {shared / "others.raw", fs::perms(0666), geteuid(), RunAs::kUnprivileged, ""},
      {open / "users.raw", fs::perms(0640), nobody, RunAs::kCaller, ""},
  };
  for (const auto& c : cases) {
    if (!c.old) continue;
    std::ofstream(c.file) << "old";
    if (c.owner == nobody) GiveToUnprivilegedUser(c.file);
    fs::permissions(c.file, *c.old);
  }
  fs::permissions(shut, fs::perms(0555));
  fs::permissions(shared, fs::perms(01777));  // the caller's, as /tmp is root's

  for (const auto& [file, old, owner, writer, refusal] : cases) {
    SCOPED_TRACE(file);
    const struct stat before = StatusOf(file);
    Qxhost qxhost({"--device", kSerial, "--grab", "1:" + file.string()}, writer);
    EXPECT_EQ(qxhost.Finish(), refusal.empty() ? 0 : 1) << qxhost.Errors();
    if (refusal.empty()) {
      EXPECT_EQ(SizeOf(file), RawBytesOf(qxhost.Output()));
    } else {
      EXPECT_THAT(qxhost.Errors(), HasSubstr(file.string() + ": " + refusal));
      const std::optional<std::string> left = ContentsOf(file);
      EXPECT_TRUE(left == (old ? std::optional<std::string>("old") : std::nullopt))
          << "it holds " << left.value_or("").size() << " bytes";
    }
    if (old) {
      EXPECT_EQ(fs::status(file).permissions(), *old);
      const struct stat after = StatusOf(file);
      EXPECT_EQ(after.st_uid, owner);
      EXPECT_EQ(after.st_gid, before.st_gid);
    }
  }
  EXPECT_EQ(NamesIn(open), (std::set<std::string>{"protected.raw", "users.raw"}));
  EXPECT_EQ(NamesIn(shut), std::set<std::string>{"writable.raw"});
  EXPECT_EQ(NamesIn(shared), std::set<std::string>{"others.raw"});
}

// Links, which the system follows up to 40 in a row.
TEST(PictureFiles, ALinkIsWrittenThroughAlsoWhenItsTargetIsNotThereYet) {
  fs::create_directory(Home() / "elsewhere");
  std::ofstream(Home() / "present.raw") << "old";
  std::vector<std::pair<std::string, fs::path>> links = {
      {"dangling.raw", "target.raw"},      {"far.raw", Home() / "elsewhere/far-target.raw"},
      {"chained.raw", "middle.raw"},       {"middle.raw", "elsewhere/../chain-target.raw"},
      {"present-link.raw", "present.raw"},
  };
  for (int n = 1; n <= 41; ++n) {
    links.emplace_back("chain-" + std::to_string(n) + ".raw",
                       n == 1 ? "long-target.raw" : "chain-" + std::to_string(n - 1) + ".raw");
  }
  for (const auto& [link, target] : links) fs::create_symlink(target, Home() / link);

  const std::pair<const char*, std::optional<fs::path>> cases[] = {
      {"dangling.raw", Home() / "target.raw"},
      {"far.raw", Home() / "elsewhere/far-target.raw"},
      {"chained.raw", Home() / "chain-target.raw"},
      {"present-link.raw", Home() / "present.raw"},
      {"chain-41.raw", std::nullopt},
      {"chain-40.raw", Home() / "long-target.raw"},
  };
  for (const auto& [link, lands] : cases) {
    SCOPED_TRACE(link);
    Qxhost qxhost({"--device", kSerial, "--grab", "1:" + (Home() / link).string()});
    EXPECT_EQ(qxhost.Finish(), lands ? 0 : 1) << qxhost.Errors();
    EXPECT_TRUE(fs::is_symlink(Home() / link));
    if (lands) {
      EXPECT_EQ(SizeOf(*lands), RawBytesOf(qxhost.Output()));
    } else {
      EXPECT_THAT(qxhost.Errors(),
                  HasSubstr("Cannot write the file: Too many levels of symbolic links"));
      EXPECT_FALSE(fs::exists(Home() / "long-target.raw"));
    }
  }
}

// Both of the program's own streams are pipes here.
TEST(PictureFiles, ALinkToTheStandardOutputOrErrorIsWrittenIntoItsPipe) {
  for (const char* stream : {"stdout", "stderr"}) {
    SCOPED_TRACE(stream);
    const fs::path link = Home() / (std::string(stream) + ".raw");
    fs::create_symlink(fs::path("/dev") / stream, link);
    Qxhost qxhost({"--device", kSerial, "--grab", "1:" + link.string()});
    EXPECT_EQ(qxhost.Finish(), 0) << qxhost.Errors();
    const std::string& picture =
        stream == std::string("stdout") ? qxhost.Output() : qxhost.Errors();
    const std::size_t lines = qxhost.Output().find("frame 0: ");
    ASSERT_NE(lines, std::string::npos) << qxhost.Output().size() << " bytes";
    const std::optional<std::uintmax_t> bytes = RawBytesOf(qxhost.Output().substr(lines));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(stream == std::string("stdout") ? lines : picture.size(), *bytes);
  }
}

// What the test's process holds in its standard streams while qxhost runs with them in files.
struct FileStreams {
  fs::path out, errors;
  int flags;  // how the shell would open both: ">>" or ">"
};

// qxhost with its standard output and error in files, as a shell redirects them; its exit status.
int RunIntoFiles(const std::vector<std::string>& arguments, const FileStreams& streams) {
  const auto program = fs::read_symlink("/proc/self/exe").replace_filename("qxhost");
  std::vector<char*> words{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) words.push_back(const_cast<char*>(argument.data()));
  words.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, streams.out.c_str(),
                                   O_WRONLY | O_CREAT | streams.flags, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, streams.errors.c_str(),
                                   O_WRONLY | O_CREAT | streams.flags, 0644);
  pid_t child = 0;
  int status = -1;
  if (posix_spawn(&child, program.c_str(), &actions, nullptr, words.data(), environ) == 0) {
    waitpid(child, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The picture goes into the open file after what was there and before the lines that follow it:
// replaced by a rename, the file would lose its earlier lines and the later ones would go to the
// file that was removed.
TEST(PictureFiles, APictureIntoTheFileOfTheStandardOutputOrErrorIsAddedToThatFile) {
  const FileStreams streams{Home() / "out.raw", Home() / "errors.raw"};
  fs::create_symlink("/dev/stdout", Home() / "so.raw");
  fs::create_symlink("/dev/stderr", Home() / "se.raw");
  const struct {
    const char* picture;  // in the home
    bool intoErrors;
    int flags;
  } cases[] = {
      {"so.raw", false, O_APPEND},  {"so.raw", false, O_TRUNC},    {"se.raw", true, O_APPEND},
      {"out.raw", false, O_APPEND}, {"errors.raw", true, O_TRUNC},
  };
  for (const auto& [picture, intoErrors, flags] : cases) {
    SCOPED_TRACE(std::string(picture) + (flags == O_APPEND ? " >>" : " >"));
    for (const fs::path& file : {streams.out, streams.errors}) std::ofstream(file) << "earlier\n";
    const ino_t inode = StatusOf(streams.out).st_ino;
    const int status = RunIntoFiles(
        {"--device", kSerial, "--get", "Camera/Type", "--grab", "1:" + (Home() / picture).string()},
        {streams.out, streams.errors, flags});
    EXPECT_EQ(status, 0) << ContentsOf(streams.errors).value_or("");
    EXPECT_EQ(StatusOf(streams.out).st_ino, inode);
    const std::string out = ContentsOf(streams.out).value_or("");
    const std::string errors = ContentsOf(streams.errors).value_or("");
    const std::string head = flags == O_APPEND ? "earlier\n" : "";
    const std::string type = head + "Digital_Generic\n";
    ASSERT_TRUE(out.starts_with(type)) << out.substr(0, 40);
    const std::size_t lines = out.find("frame 0: ", type.size());
    ASSERT_NE(lines, std::string::npos);
    const std::optional<std::uintmax_t> bytes = RawBytesOf(out.substr(lines));
    ASSERT_TRUE(bytes);
    EXPECT_THAT(out.substr(lines),
                testing::MatchesRegex("frame 0: OK Mono8 248x250\n1 frames in .*\n"));
    EXPECT_EQ(lines - type.size(), intoErrors ? 0 : *bytes);
    EXPECT_EQ(errors.size(), head.size() + (intoErrors ? *bytes : 0));
  }
}

// Standard output takes a picture through a link whose name ends in its format.
TEST(PictureFiles, AFramePipedToAReaderThroughALinkToTheStandardOutputHoldsThePicture) {
  constexpr int kWidth = 248, kHeight = 250;  // the board's window
  std::string samples;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) samples += static_cast<char>((x + 3 * y) % 256);
  }
  const fs::path scene = Home() / "scene.pgm";
  std::ofstream(scene, std::ios::binary) << "P5\n"
                                         << kWidth << ' ' << kHeight << "\n255\n"
                                         << samples;
  const ScopedVariable picture("QX_BOARD_PICTURE", scene.string());
  fs::create_symlink("/dev/stdout", Home() / "frame.raw");
  Qxhost qxhost({"--device", kSerial, "--grab", "1:" + (Home() / "frame.raw").string()});
  EXPECT_EQ(qxhost.Finish(), 0) << qxhost.Errors();
  EXPECT_EQ(qxhost.Output().substr(0, samples.size()), samples);
  EXPECT_THAT(qxhost.Output().substr(samples.size()),
              testing::StartsWith("frame 0: OK Mono8 248x250\n"));
}

// A packed Bayer mode makes a picture of half the buffer's height, and so does a planar one, whose
// planes then lie closer together. The buffer keeps its size, which the full-height picture fills.
TEST(PictureFiles, ARawFileHoldsThePictureAndNotTheBufferPastIt) {
  const ScopedVariable mosaic("QX_BOARD_MOSAIC", "RG");
  const std::string camera = "CameraDescriptions/CameraLink_Generic/";
  const fs::path file = Home() / "frame.raw";
  const struct {
    const char* mode;
    const char* format;
    const char* line;
    std::uintmax_t bytes;
  } cases[] = {
      {"LinearPacked", "RGB888Packed", "RGB888Packed 248x125", 248 * 125 * 3},
      {"PackedInterpolation", "RGB888Planar", "RGB888Planar 248x125", 248 * 125 * 3},
      {"LinearInterpolation", "RGB888Packed", "RGB888Packed 248x250", 248 * 250 * 3},
  };
  for (const auto& [mode, format, line, bytes] : cases) {
    SCOPED_TRACE(mode);
    Qxhost qxhost({"--device", "OC0001", "--set", camera + "Format=Bayer", "--set",
                   camera + "BayerParity=Red-green", "--set",
                   std::string("ImageProcessing/BayerConversionMode=") + mode, "--set",
                   std::string("ImageDestination/PixelFormat=") + format, "--grab",
                   "1:" + file.string(), "--get", "Request/Image/Size"});
    EXPECT_EQ(qxhost.Finish(), 0) << qxhost.Errors();
    EXPECT_THAT(qxhost.Output(), HasSubstr(std::string("frame 0: OK ") + line + '\n'));
    EXPECT_THAT(qxhost.Output(), testing::EndsWith("\n186000\n"));
    EXPECT_EQ(SizeOf(file), bytes);
  }
}

// The number of a process that has ended, like the thread of a killed writer.
pid_t EndedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// Each picture of the grab goes into a folder of its own. A writer holds its temporary locked; the
// number in its name tells nothing, as that of a thread in another PID namespace is not ours.
TEST(PictureFiles, TheFirstPictureInAFolderClearsWhatKilledRunsLeftThere) {
  const std::string ended = std::to_string(EndedProcess());
  const std::string killed = ".tmp-locked-" + std::to_string(getpid()) + "-1";
  const std::string live = ".tmp-locked-" + ended + "-2";
  const std::string older = ".tmp-" + ended + "-3";  // of a writer that held no lock: who knows
  const std::string unlike = ".tmp-notes";
  const std::vector<fs::path> folders = {Home() / "frames-0", Home() / "frames-1"};
  std::vector<os::FileDescriptor> writers;
  for (const fs::path& folder : folders) {
    fs::create_directory(folder);
    for (const std::string& name : {killed, live, older, unlike}) {
      std::ofstream(folder / name) << "\x89PNG, cut short";
    }
    writers.emplace_back(folder / live, O_RDONLY);
    ASSERT_EQ(flock(writers.back().Get(), LOCK_EX | LOCK_NB), 0);
  }
  Qxhost qxhost({"--device", kSerial, "--grab", "2:" + (Home() / "frames-#/frame.png").string()});
  EXPECT_EQ(qxhost.Finish(), 0) << qxhost.Errors();
  for (const fs::path& folder : folders) {
    EXPECT_EQ(NamesIn(folder), (std::set<std::string>{live, older, unlike, "frame.png"})) << folder;
  }
}

// Where a picture can only be written in place, writers of one name take turns, each one whole,
// and a write that finds no room says what became of the older picture.
TEST(PictureFiles, APictureWrittenInPlaceIsWholeOrSaysWhatItLeft) {
  GiveToUnprivilegedUser(Home());
  const fs::path shut = Home() / "shut", file = shut / "writable.raw";
  fs::create_directory(shut);
  std::ofstream(file) << "old";
  fs::permissions(file, fs::perms(0666));
  fs::permissions(shut, fs::perms(0555));
  {
    const os::FileDescriptor other(file, O_RDONLY);  // another writer, in the middle of its write
    ASSERT_EQ(flock(other.Get(), LOCK_EX), 0);
    Qxhost qxhost({"--device", kSerial, "--grab", "1:" + file.string()}, RunAs::kUnprivileged);
    EXPECT_TRUE(qxhost.AwaitAsleep(SYS_flock));
    EXPECT_EQ(SizeOf(file), 3u);
    flock(other.Get(), LOCK_UN);
    EXPECT_EQ(qxhost.Finish(), 0) << qxhost.Errors();
    EXPECT_EQ(SizeOf(file), RawBytesOf(qxhost.Output()));
  }

  // A limit on the size of files stands for a full disk.
  std::ofstream(file) << "old";
  struct rlimit unlimited;
  getrlimit(RLIMIT_FSIZE, &unlimited);
  const struct rlimit small = {.rlim_cur = 4096, .rlim_max = unlimited.rlim_max};
  const auto oldAction = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  Qxhost qxhost({"--device", kSerial, "--grab", "1:" + file.string()}, RunAs::kUnprivileged);
  setrlimit(RLIMIT_FSIZE, &unlimited);
  signal(SIGXFSZ, oldAction);
  EXPECT_EQ(qxhost.Finish(), 1);
  EXPECT_THAT(qxhost.Errors(),
              HasSubstr(file.string() + ": Cannot write the file: File too large; the older "
                                        "picture in it is as it was"));
  EXPECT_EQ(ContentsOf(file), "old");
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
