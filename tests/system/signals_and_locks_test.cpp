// What ends qxhost and what may not hold it up: a second signal, a pipe whose reader left, a
// process stuck while it holds the lock of the log's lines, and what lies at a lock's path.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/scoped_variable.h"
#include "system/qxhost_process.h"
#include "system/system_test.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;

using testing::AnyOfArray;
using testing::EndsWith;
using testing::HasSubstr;

constexpr char kListLine[] = "OD0001  OKRAN-DIG  Present\n";

// A grab that waits in the open of a FIFO that nobody reads, for as long as no signal comes.
std::vector<std::string> GrabIntoUnreadFifo() {
  const fs::path fifo = Home() / "unread.png";
  if (!fs::exists(fifo)) mkfifo(fifo.c_str(), 0600);
  return {"--device", "OD0001", "--grab", "1:" + fifo.string()};
}

TEST(QxhostSignals, AClosedTerminalClosesTheDeviceAsAnInterruptDoes) {
  Qxhost qxhost(GrabIntoUnreadFifo());
  ASSERT_TRUE(qxhost.AwaitAsleep(SYS_openat));
  qxhost.Send(SIGHUP);
  EXPECT_EQ(qxhost.Finish(), 1);
  EXPECT_EQ(qxhost.Errors(), "qxhost: interrupted\n");
}

// Both come while the first one is handled, so the second may not wait for the device to close.
TEST(QxhostSignals, ASecondSignalOfAnyKindEndsTheProcessAtOnce) {
  const std::vector<std::array<int, 2>> pairs = {
      {SIGINT, SIGTERM}, {SIGTERM, SIGHUP}, {SIGHUP, SIGINT}};
  for (const std::array<int, 2>& pair : pairs) {
    SCOPED_TRACE(std::string(sigabbrev_np(pair[0])) + ", " + sigabbrev_np(pair[1]));
    Qxhost qxhost(GrabIntoUnreadFifo());
    ASSERT_TRUE(qxhost.AwaitAsleep(SYS_openat));
    ASSERT_TRUE(qxhost.SendTogether({pair[0], pair[1]}));
    EXPECT_EQ(qxhost.Finish(), -1) << qxhost.Errors();
    EXPECT_THAT(qxhost.EndingSignal(), AnyOfArray(pair));
  }
}

TEST(QxhostSignals, APipeWhoseReaderLeftFailsTheGrabAsAFailedWrite) {
  const fs::path fifo = Home() / "picture.raw";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A frame of this board is far more than the pipe holds.
  Qxhost qxhost({"--device", "OG0001", "--grab", "1:" + fifo.string()});
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  pollfd wait{.fd = reader, .events = POLLIN};
  ASSERT_EQ(poll(&wait, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())), 1);
  std::array<char, 100> head;
  ASSERT_GT(read(reader, head.data(), head.size()), 0);
  close(reader);
  EXPECT_EQ(qxhost.Finish(), 1);
  EXPECT_THAT(qxhost.Errors(), HasSubstr(fifo.string() + ": Cannot write the file: Broken pipe"));
}

// The first holds the lock while its write to a standard error that nobody reads blocks.
TEST(LogLock, AProcessStuckOnItsLogLinesHoldsUpOnlyThoseThatWriteLinesAndNoneForEver) {
  std::optional<Qxhost> stuck;
  {
    const ScopedVariable debugOutput("QX_DEBUG_OUTPUT", "1");
    stuck.emplace(
        std::vector<std::string>{"--device", "OD0001", "--set",
                                 "ImageProcessing/FlatFieldFilter/Mode=On", "--grab", "10000000"},
        RunAs::kCaller, Output::kRead, Output::kHeld);
  }
  ASSERT_TRUE(stuck->AwaitThreadAsleepIn(SYS_write));

  Qxhost silent({"--list"});
  EXPECT_EQ(silent.Finish(), 0);
  EXPECT_THAT(silent.Output(), HasSubstr(kListLine));

  const ScopedVariable debugOutput("QX_DEBUG_OUTPUT", "1");
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sigabbrev_np(signal));
    Qxhost waiting({"--list"});
    ASSERT_TRUE(waiting.AwaitAsleep(SYS_fcntl));
    waiting.Send(signal);
    EXPECT_EQ(waiting.Finish(), 1);
    EXPECT_THAT(waiting.Errors(), EndsWith("qxhost: interrupted\n"));
  }
}

TEST(LogLock, ALockPathThatIsNoPlainFileIsPassedOverWithAWarning) {
  const fs::path lock = Home() / "locks" / "qxStdOutWriteLock.lock";
  fs::create_directories(lock.parent_path());
  ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0);
  const ScopedVariable debugOutput("QX_DEBUG_OUTPUT", "1");
  Qxhost qxhost({"--list"});
  EXPECT_EQ(qxhost.Finish(), 0);
  EXPECT_THAT(qxhost.Output(), HasSubstr(kListLine));
  EXPECT_THAT(qxhost.Errors(),
              HasSubstr("WARNING!!! Lock file " + lock.string() + " is not a plain file"));
}

}  // namespace
}  // namespace qx::test
