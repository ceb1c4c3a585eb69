// Runs qxhost from beside the test program as a child process, with the environment of the test,
// and collects what it writes.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "system/system_test.h"

extern char** environ;

namespace qx::test {

// Whom the program runs as. The tests run as root, whom no permission stops: kUnprivileged runs it
// as the user "nobody" then, and as the caller otherwise.
enum class RunAs { kCaller, kUnprivileged };

inline constexpr uid_t kUnprivilegedUid = 65534;
inline constexpr gid_t kUnprivilegedGid = 65534;

// kHeld keeps the stream open but never reads it, so that the program's writes to it block once
// the pipe is full.
enum class Output { kRead, kHeld };

class Qxhost {
 public:
  explicit Qxhost(const std::vector<std::string>& arguments, RunAs user = RunAs::kCaller,
                  Output output = Output::kRead, Output errorOutput = Output::kRead) {
    const auto program = std::filesystem::read_symlink("/proc/self/exe").replace_filename("qxhost");
    std::vector<char*> words{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
      words.push_back(const_cast<char*>(argument.data()));
    }
    words.push_back(nullptr);

    std::array<int, 2> out, errors;
    if (pipe2(out.data(), O_CLOEXEC) != 0 || pipe2(errors.data(), O_CLOEXEC) != 0) return;
    if (user == RunAs::kUnprivileged && geteuid() == 0) {
      Fork(program, words, out[1], errors[1]);
    } else {
      Spawn(program, words, out[1], errors[1]);
    }
    close(out[1]);
    close(errors[1]);
    streams_ = {Stream{out[0], {}, output == Output::kHeld, output == Output::kHeld},
                Stream{errors[0], {}, errorOutput == Output::kHeld, errorOutput == Output::kHeld}};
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

  // True once the program's main thread sleeps: in a wait, or for a moment on a lock. With a
  // number from <sys/syscall.h>, only a sleep in that system call counts.
  bool AwaitAsleep(std::optional<long> inCall = std::nullopt) const {
    const std::string task =
        "/proc/" + std::to_string(process_) + "/task/" + std::to_string(process_);
    for (const auto deadline = std::chrono::steady_clock::now() + kPatience;
         std::chrono::steady_clock::now() < deadline; std::this_thread::yield()) {
      std::string line;
      std::getline(std::ifstream(task + "/stat"), line);
      const auto name = line.rfind(')');  // the name may hold any character
      if (name == std::string::npos || line.compare(name, 3, ") S") != 0) continue;
      long call = -1;
      if (!inCall || (std::ifstream(task + "/syscall") >> call && call == *inCall)) return true;
    }
    return false;
  }

  // True once the program's main thread waits in a write to that descriptor, or has ended.
  bool AwaitWriteOrEnd(int descriptor) const {
    const std::string task =
        "/proc/" + std::to_string(process_) + "/task/" + std::to_string(process_);
    const std::string writing =
        std::to_string(SYS_write) + " 0x" + std::to_string(descriptor) + ' ';
    for (const auto deadline = std::chrono::steady_clock::now() + kPatience;
         std::chrono::steady_clock::now() < deadline; std::this_thread::yield()) {
      const char state = StateOf(task);
      std::string call;
      std::getline(std::ifstream(task + "/syscall"), call);
      if (state == 'Z' || state == '?' || (state == 'S' && call.starts_with(writing))) return true;
    }
    return false;
  }

  // From now on the streams that were held are read too.
  void StopHolding() {
    for (Stream& stream : streams_) stream.atEnd = stream.atEnd && !stream.held;
  }

  // True once any thread of the program sleeps in that system call.
  bool AwaitThreadAsleepIn(long call) const {
    const std::filesystem::path tasks = "/proc/" + std::to_string(process_) + "/task";
    for (const auto deadline = std::chrono::steady_clock::now() + kPatience;
         std::chrono::steady_clock::now() < deadline; std::this_thread::yield()) {
      std::error_code error;
      for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        long number = -1;
        if (std::ifstream(task.path() / "syscall") >> number && number == call &&
            StateOf(task.path()) == 'S') {
          return true;
        }
      }
    }
    return false;
  }

  void Interrupt() const { Send(SIGINT); }
  void Send(int signal) const {
    if (process_ > 0) kill(process_, signal);
  }

  // Stops the program, sends the signals while every thread of it is stopped, so that they come
  // together, and lets it go on. False when it would not stop.
  bool SendTogether(std::initializer_list<int> signals) const {
    Send(SIGSTOP);
    const std::filesystem::path tasks = "/proc/" + std::to_string(process_) + "/task";
    for (const auto deadline = std::chrono::steady_clock::now() + kPatience;;
         std::this_thread::yield()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::error_code error;
      bool allStopped = true;
      for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        allStopped = allStopped && StateOf(task.path()) == 'T';
      }
      if (!error && allStopped) break;
    }
    for (const int signal : signals) Send(signal);
    Send(SIGCONT);
    return true;
  }

  // The signal that ended the program, once Finish() has seen it end; 0 when it exited.
  int EndingSignal() const { return endingSignal_; }

  // The exit status, once the program has ended; -1 when a signal ended it or it would not end.
  int Finish() {
    while (ReadSome(kPatience)) {
    }
    if (process_ <= 0) return -1;
    if (!streams_[0].atEnd || !streams_[1].atEnd) kill(process_, SIGKILL);
    int status = 0;
    waitpid(std::exchange(process_, 0), &status, 0);
    if (WIFSIGNALED(status)) endingSignal_ = WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& Output() const { return streams_[0].text; }
  const std::string& Errors() const { return streams_[1].text; }

 private:
  struct Stream {
    int descriptor = -1;
    std::string text;
    bool atEnd = false;
    bool held = false;
  };

  void Spawn(const std::filesystem::path& program, const std::vector<char*>& words, int out,
             int errors) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
    if (posix_spawn(&process_, program.c_str(), &actions, nullptr, words.data(), environ) != 0) {
      process_ = 0;
    }
    posix_spawn_file_actions_destroy(&actions);
  }

  // Only calls that are safe between fork and exec; a child that cannot drop its rights ends
  // without running the program.
  void Fork(const std::filesystem::path& program, const std::vector<char*>& words, int out,
            int errors) {
    process_ = fork();
    if (process_ < 0) process_ = 0;
    if (process_ != 0) return;
    if (dup2(out, STDOUT_FILENO) < 0 || dup2(errors, STDERR_FILENO) < 0 ||
        setgroups(0, nullptr) != 0 || setgid(kUnprivilegedGid) != 0 ||
        setuid(kUnprivilegedUid) != 0) {
      _exit(127);
    }
    execve(program.c_str(), words.data(), environ);
    _exit(127);
  }

  // The state letter of /proc/PID/task/TID/stat; the name before it may hold any character.
  static char StateOf(const std::filesystem::path& task) {
    std::string line;
    std::getline(std::ifstream(task / "stat"), line);
    const auto name = line.rfind(')');
    return name == std::string::npos || name + 2 >= line.size() ? '?' : line[name + 2];
  }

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
  int endingSignal_ = 0;
  std::array<Stream, 2> streams_;
};

// Makes `path` the unprivileged user's, where the program runs as that user.
inline void GiveToUnprivilegedUser(const std::filesystem::path& path) {
  if (geteuid() == 0) {
    [[maybe_unused]] const int ignored = chown(path.c_str(), kUnprivilegedUid, kUnprivilegedGid);
  }
}

}  // namespace qx::test
