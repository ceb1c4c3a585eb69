// What qxhost and the host library tell a user who does what users get wrong.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "system/system_test.h"

extern char** environ;

namespace qx::test {
namespace {

using testing::AllOf;
using testing::EndsWith;
using testing::HasSubstr;

// qxhost from beside this program, with the environment of the test.
class Qxhost {
 public:
  explicit Qxhost(const std::vector<std::string>& arguments) {
    const auto program = std::filesystem::read_symlink("/proc/self/exe").replace_filename("qxhost");
    std::vector<char*> words{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
      words.push_back(const_cast<char*>(argument.data()));
    }
    words.push_back(nullptr);

    std::array<int, 2> out, errors;
    if (pipe2(out.data(), O_CLOEXEC) != 0 || pipe2(errors.data(), O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    if (posix_spawn(&process_, program.c_str(), &actions, nullptr, words.data(), environ) != 0) {
      process_ = 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(errors[1]);
    streams_ = {Stream{out[0], {}}, Stream{errors[0], {}}};
  }
  Qxhost(const Qxhost&) = delete;
  ~Qxhost() {
    if (process_ > 0) kill(process_, SIGKILL);
    Finish();
    for (const Stream& stream : streams_) close(stream.descriptor);
  }

  // True once standard output holds a line that starts so; false at its end.
  bool AwaitLine(const std::string& start) {
    while (Output().find('\n' + start) == std::string::npos && !Output().starts_with(start)) {
      if (!ReadSome(kPatience)) return false;
    }
    return true;
  }

  // True once the program's main thread sleeps: in a wait, or for a moment on a lock.
  bool AwaitAsleep() const {
    const std::string stat =
        "/proc/" + std::to_string(process_) + "/task/" + std::to_string(process_) + "/stat";
    for (const auto deadline = std::chrono::steady_clock::now() + kPatience;
         std::chrono::steady_clock::now() < deadline; std::this_thread::yield()) {
      std::string line;
      std::getline(std::ifstream(stat), line);
      const auto name = line.rfind(')');  // the name may hold any character
      if (name != std::string::npos && line.compare(name, 3, ") S") == 0) return true;
    }
    return false;
  }

  void Interrupt() const {
    if (process_ > 0) kill(process_, SIGINT);
  }

  // The exit status, once the program has ended; -1 when a signal ended it or it would not end.
  int Finish() {
    while (ReadSome(kPatience)) {
    }
    if (process_ <= 0) return -1;
    if (!streams_[0].atEnd || !streams_[1].atEnd) kill(process_, SIGKILL);
    int status = 0;
    waitpid(std::exchange(process_, 0), &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& Output() const { return streams_[0].text; }
  const std::string& Errors() const { return streams_[1].text; }

 private:
  struct Stream {
    int descriptor = -1;
    std::string text;
    bool atEnd = false;
  };

  // False when both streams have ended, or nothing came within `patience`.
  bool ReadSome(std::chrono::milliseconds patience) {
    std::array<pollfd, 2> waits{};
    int open = 0;
    for (Stream& stream : streams_) {
      if (!stream.atEnd) waits[open++] = {.fd = stream.descriptor, .events = POLLIN};
    }
    if (open == 0 || poll(waits.data(), open, static_cast<int>(patience.count())) <= 0) {
      return false;
    }
    for (Stream& stream : streams_) {
      const auto ready = std::ranges::find(waits, stream.descriptor, &pollfd::fd);
      if (ready == waits.end() || ready->revents == 0 || stream.atEnd) continue;
      std::array<char, 4096> piece;
      const ssize_t count = read(stream.descriptor, piece.data(), piece.size());
      if (count <= 0) stream.atEnd = true;
      if (count > 0) stream.text.append(piece.data(), count);
    }
    return true;
  }

  pid_t process_ = 0;
  std::array<Stream, 2> streams_;
};

TEST(HostMessages, QxhostSaysWhatTheDriverLeavesUnsaid) {
  const struct {
    std::vector<std::string> arguments;
    const char* says;
    int code;
  } cases[] = {
      // Codes that come without a text.
      {{"--device", "OD0001", "--call", "Methods/ImageRequestWaitFor=0;0"},
       "timed out after 0 ms",
       kErrWaitTimeout},
      {{"--device", "OC0001", "--call", "EventSubSystem/EventWaitFor=20;4;0;0"},
       "timed out after 20 ms",
       kErrEventTimeout},
      // The boards refuse to start a capture window so narrow; the frame says only "Error".
      {{"--device", "OD0001", "--set", "Camera/AoiMode=User", "--set", "Camera/Aoi/W=3", "--grab",
        "1"},
       "QX_DEBUG_OUTPUT=1",
       kErrExecutionFailed},
      // An option of the device, which it takes only while closed, and what it never takes.
      {{"--device", "OD0001", "--grab", "1", "--set", "Device/LoadSettings=NoLoad"},
       "before the device is opened, as the first step",
       kErrNoWriteRights},
      {{"--device", "OD0001", "--grab", "1", "--set", "Device/Serial=X"},
       "is read-only",
       kErrNoWriteRights},
      // Too many values.
      {{"--call", "Methods/ImageRequestWaitFor=0;0;0"}, "takes 2 argument(s)", kErrWrongParamCount},
      {{"--set", "Camera/Aoi/W=10;20"}, "holds 1 value(s)", kErrValIDOutOfBounds},
  };
  for (const auto& [arguments, says, code] : cases) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    Qxhost qxhost(arguments);
    EXPECT_EQ(qxhost.Finish(), 1);
    EXPECT_THAT(qxhost.Errors(),
                AllOf(HasSubstr(says), EndsWith(" (code " + std::to_string(code) + ")\n")));
  }
}

// The line of the grab tells that the device is open and the interrupt is caught.
TEST(HostMessages, FirstInterruptEndsAWaitWithoutEnd) {
  const std::array<std::string, 2> waits[] = {
      {"OD0001", "Methods/ImageRequestWaitFor=-1;0"},
      {"OC0001", "EventSubSystem/EventWaitFor=-1;4;0;0"},  // the event is not switched on
  };
  for (const auto& [serial, call] : waits) {
    SCOPED_TRACE(call);
    Qxhost qxhost(
        {"--device", serial, "--grab", "1:" + (Home() / "frame.raw").string(), "--call", call});
    ASSERT_TRUE(qxhost.AwaitLine("frame 0: OK"));
    ASSERT_TRUE(qxhost.AwaitAsleep());
    qxhost.Interrupt();
    EXPECT_EQ(qxhost.Finish(), 1);
    EXPECT_EQ(qxhost.Errors(), "qxhost: interrupted\n");
    // The call has no result to print.
    EXPECT_THAT(qxhost.Output(), testing::MatchesRegex("frame 0: OK [^\n]*\n1 frames in [^\n]*\n"));
  }
}

using HostLibrary = SystemTest;

TEST_F(HostLibrary, SecondOpenSaysTheDeviceIsOpenAndLeavesTheFirstAtWork) {
  Open("OD0001");
  EXPECT_THAT([&] { Plugin().Open("OD0001"); },
              testing::ThrowsMessage<host::Error>(
                  HasSubstr("OD0001: The device is already open in this process")));
  EXPECT_TRUE(Grab().IsOk());
  Close();
  Open("OD0001");
  EXPECT_TRUE(Grab().IsOk());
}

}  // namespace
}  // namespace qx::test
