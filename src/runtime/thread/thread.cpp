/*
 * Runs a routine on a thread of its own and ends it on request. Start() resets the end event
 * before the thread exists, Run() sets it last, and Stop() waits for it, because a join has no
 * time-out. Thread id and priority share a mutex, so a change of either applies the current pair.
 */
#include "runtime/thread/thread.h"

#include <unistd.h>

#include <array>
#include <exception>
#include <system_error>
#include <utility>

#include "os/thread_priority.h"
#include "runtime/log/log_writer.h"

namespace qx {
namespace {

int NicenessOf(ThreadPriority priority) {
  constexpr std::array kNiceness = {19, 10, 5, 0, -5, -10, -15};
  // A negative value becomes a huge one here, so one comparison covers both ends.
  const auto level = static_cast<std::size_t>(priority);
  return level < kNiceness.size() ? kNiceness[level] : 0;
}

void LogEscapedException(const char* text) {
  ProcessLog().writeError("%s: ERROR!!! Thread ended by an exception: %s\n", "qx::CThread::Run",
                          text);
}

}  // namespace

bool CThread::Start(Routine routine, Wake wake) {
  Stop();
  wake_ = std::move(wake);
  ended_.Reset();
  try {
    thread_ = std::jthread(std::bind_front(&CThread::Run, this, std::move(routine)));
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

bool CThread::Stop(Timeout timeout) {
  if (!IsStarted()) return true;
  // Only the first request returns true, so a repeated Stop() after a time-out waits again without
  // a second wake.
  if (thread_.request_stop() && wake_) wake_();
  if (ended_.Wait(timeout) != WaitResult::kSignalled) return false;
  thread_.join();
  return true;
}

void CThread::SetPriority(ThreadPriority priority) {
  const std::lock_guard lock(priorityMutex_);
  priority_ = priority;
  ApplyPriority();
}

void CThread::Run(const Routine& routine, std::stop_token stop) {
  SetThreadId(gettid());
  try {
    routine(std::move(stop));
  } catch (const std::exception& exception) {
    LogEscapedException(exception.what());
  } catch (...) {
    LogEscapedException("unknown");
  }
  // Cleared while this thread still lives: the system may reuse the id later, and SetPriority()
  // would then reach a stranger.
  SetThreadId(0);
  ended_.Set();
}

void CThread::SetThreadId(pid_t id) {
  const std::lock_guard lock(priorityMutex_);
  threadId_ = id;
  ApplyPriority();
}

void CThread::ApplyPriority() const {
  if (threadId_ != 0) os::SetRelativeNiceness(threadId_, NicenessOf(priority_));
}

}  // namespace qx
