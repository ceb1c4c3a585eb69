// Makes a call on a thread of its own, and tells when that thread has gone to sleep in it. The
// driver shows nobody that a thread is inside a wait, but the system does: the thread's state.
//
//   BlockingCall wait([&] { return method.Call(-1, 0); });
//   ASSERT_TRUE(wait.AwaitAsleep());
//   ... what is to end the wait ...
//   EXPECT_EQ(wait.Result(), -2135);
#pragma once

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace qx::test {

class BlockingCall {
 public:
  explicit BlockingCall(std::function<int()> call) {
    std::promise<pid_t> started;
    threadId_ = started.get_future().share();
    result_ = std::async(std::launch::async,
                         [started = std::move(started), call = std::move(call)]() mutable {
                           started.set_value(gettid());
                           return call();
                         });
  }

  // True once the thread sleeps, or the call has returned; false if neither within `patience`.
  // Until the call blocks, the thread sleeps only for a moment, if at all: on a lock that another
  // thread holds.
  [[nodiscard]] bool AwaitAsleep(std::chrono::seconds patience = std::chrono::seconds(30)) const {
    const std::string stat = "/proc/self/task/" + std::to_string(threadId_.get()) + "/stat";
    for (const auto deadline = std::chrono::steady_clock::now() + patience;
         std::chrono::steady_clock::now() < deadline; std::this_thread::yield()) {
      if (result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return true;
      std::string line;
      std::getline(std::ifstream(stat), line);
      // The state follows the name, which is in parentheses and may hold any character.
      const auto name = line.rfind(')');
      if (name != std::string::npos && line.compare(name, 3, ") S") == 0) return true;
    }
    return false;
  }

  // Waits for the call to return.
  int Result() { return result_.get(); }

 private:
  std::shared_future<pid_t> threadId_;
  std::future<int> result_;  // its end waits for the thread
};

}  // namespace qx::test
