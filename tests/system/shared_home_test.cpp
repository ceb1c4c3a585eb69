// Processes that share one home, each in a PID namespace of its own, as two containers would.

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "system/qxhost_process.h"
#include "system/system_test.h"

namespace qx::test {
namespace {

// The exit status of a child that may not make a PID namespace here.
constexpr int kNoNamespace = 77;

// Runs qxhost as the first process of a new PID namespace, where the numbers of our threads name
// none or others, and waits for it. Its standard error goes to `errors`.
class QxhostInOtherNamespace {
 public:
  QxhostInOtherNamespace(const std::vector<std::string>& arguments,
                         const std::filesystem::path& errors) {
    const auto program = std::filesystem::read_symlink("/proc/self/exe").replace_filename("qxhost");
    std::vector<std::string> texts{program.string()};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> words;
    for (std::string& text : texts) words.push_back(text.data());
    words.push_back(nullptr);
    const int errorFile = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Only calls that are safe between fork and exec.
    process_ = fork();
    if (process_ == 0) {
      if (unshare(CLONE_NEWPID) != 0) _exit(kNoNamespace);
      const pid_t first = fork();
      if (first == 0) {
        if (dup2(nothing, STDOUT_FILENO) < 0 || dup2(errorFile, STDERR_FILENO) < 0) _exit(127);
        execv(program.c_str(), words.data());
        _exit(127);
      }
      int status = 0;
      if (first < 0 || waitpid(first, &status, 0) != first) _exit(126);
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
    }
    close(errorFile);
    close(nothing);
  }

  // Its exit status; kNoNamespace where the system allows no PID namespace.
  int Finish() {
    int status = 0;
    if (process_ <= 0 || waitpid(process_, &status, 0) != process_) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t process_ = -1;
};

// A temporary of a live save is judged by the lock its writer holds on it, which every namespace
// sees, not by its writer's number; so the settings and their hierarchy in the registry and in a
// file, saved in turns by both, never fail ("No such file or directory" where a temporary was
// taken away).
TEST(SharedHome, SavesInAnotherPidNamespaceLeaveEachOtherAlone) {
  constexpr int kSaves = 60;
  const std::string file = Home() / "shared.xml";
  std::vector<std::string> arguments = {"--device", "OD0001", "--call",
                                        "Methods/CreateSetting=D1;Base"};
  for (int i = 0; i < kSaves; ++i) {
    arguments.insert(arguments.end(), {"--call", "Methods/SaveSettings=shared;1;1", "--call",
                                       "Methods/SaveSettings=" + file + ";4096;1"});
  }
  const std::filesystem::path otherErrors = Home() / "other.txt";
  QxhostInOtherNamespace other(arguments, otherErrors);
  Qxhost ours(arguments);
  const int ourStatus = ours.Finish();
  const int otherStatus = other.Finish();
  if (otherStatus == kNoNamespace) GTEST_SKIP() << "no PID namespace may be made here";

  std::ostringstream otherText;
  otherText << std::ifstream(otherErrors).rdbuf();
  EXPECT_EQ(ourStatus, 0) << ours.Errors();
  EXPECT_EQ(otherStatus, 0) << otherText.str();
  EXPECT_EQ(ours.Errors(), "");
  std::filesystem::remove(otherErrors);
  Qxhost load({"--device", "OD0001", "--call", "Methods/LoadSettings=shared;1;1", "--call",
               "Methods/LoadSettings=" + file + ";4096;1", "--get",
               "ImagingSubsystem/Setting/D1/BasedOn"});
  EXPECT_EQ(load.Finish(), 0) << load.Errors();
  EXPECT_EQ(load.Output(), "0\n0\nBase\n");
}

// A save of settings and their hierarchy into a file that fails says why, as a save of a single
// setting does, and names the file or folder.
TEST(SharedHome, AFailedSaveOfDerivedSettingsGivesItsReason) {
  const std::filesystem::path plain = Home() / "plain";
  std::ofstream(plain) << "not a folder";
  GiveToUnprivilegedUser(Home());
  const std::filesystem::path locked = Home() / "locked";  // the caller's; others may only look
  std::filesystem::create_directory(locked);
  std::filesystem::permissions(locked, std::filesystem::perms(0755));
  const struct {
    std::filesystem::path file;
    RunAs user;
    std::string reason;
  } cases[] = {
      {plain / "s.xml", RunAs::kCaller,
       "the folder '" + plain.string() + "' can't be made: Not a directory"},
      {locked / "s.xml", RunAs::kUnprivileged,
       "'" + (locked / "s.xml").string() + "': Permission denied"},
  };
  for (const auto& [file, user, reason] : cases) {
    SCOPED_TRACE(file);
    Qxhost qxhost({"--device", "OD0001", "--set", "Device/LoadSettings=NoLoad", "--call",
                   "Methods/CreateSetting=D1;Base", "--call",
                   "Methods/SaveSettings=" + file.string() + ";4096;1"},
                  user);
    EXPECT_EQ(qxhost.Finish(), 1);
    EXPECT_THAT(qxhost.Errors(), testing::HasSubstr(reason));
  }
}

}  // namespace
}  // namespace qx::test
