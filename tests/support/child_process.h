// Runs a function in a second process. Make it before the test opens locks or starts threads: a
// child shares the former and lacks the latter.
#pragma once

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace qx::test {

class ChildProcess {
 public:
  // `body` is called in the child with this object, through which it can Meet() the parent.
  explicit ChildProcess(auto body) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0 || (child_ = fork()) < 0) {
      throw std::system_error(errno, std::generic_category());
    }
    const bool isChild = child_ == 0;
    socket_ = ends[isChild];
    close(ends[!isChild]);
    if (isChild) RunAndExit(body);
  }
  ChildProcess(const ChildProcess&) = delete;
  ~ChildProcess() {
    Kill();
    close(socket_);
  }

  // Returns once the other process has called it too; false if that has ended.
  bool Meet() const {
    char token = 0;
    return send(socket_, &token, 1, MSG_NOSIGNAL) == 1 && read(socket_, &token, 1) == 1;
  }

  // Waits for the end; true when the function returned.
  bool Join() {
    int status = 0;
    return child_ > 0 && waitpid(std::exchange(child_, 0), &status, 0) > 0 && status == 0;
  }

  void Kill() {
    if (child_ > 0) kill(child_, SIGKILL);
    Join();
  }

 private:
  [[noreturn]] void RunAndExit(auto& body) const noexcept {
    body(*this);
    _exit(0);
  }

  pid_t child_ = 0;
  int socket_ = -1;
};

}  // namespace qx::test
