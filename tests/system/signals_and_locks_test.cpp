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
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "os/named_lock.h"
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

// The driver's thread that logs each frame waits in its write to a standard error that nobody
// reads, as under `2>&1 | less`, and so the device cannot close while it waits.
TEST(QxhostSignals, TheFirstInterruptEndsAGrabWhoseDriverThreadWaitsToLog) {
  const ScopedVariable debugOutput("QX_DEBUG_OUTPUT", "1");
  Qxhost qxhost({"--device", "OD0001", "--set", "ImageProcessing/FlatFieldFilter/Mode=On", "--grab",
                 "10000000"},
                RunAs::kCaller, Output::kRead, Output::kHeld);
  ASSERT_TRUE(qxhost.AwaitThreadAsleepIn(SYS_write));
  qxhost.Interrupt();
  // Its last word then waits for a reader, unless the pipe had room for it.
  EXPECT_TRUE(qxhost.AwaitWriteOrEnd(STDERR_FILENO));
  qxhost.StopHolding();
  EXPECT_EQ(qxhost.Finish(), 1);
  EXPECT_THAT(qxhost.Errors(), EndsWith("\nqxhost: interrupted\n"));
  EXPECT_THAT(qxhost.Output(), HasSubstr(" frames in "));  // the grab ended in order
}

// The close waits for the log's lock, which the test holds, to say that the driver's thread ends.
TEST(QxhostSignals, AnInterruptWhileTheDeviceClosesIsTold) {
  const fs::path fifo = Home() / "picture.raw";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const ScopedVariable debugOutput("QX_DEBUG_OUTPUT", "1");
  Qxhost qxhost({"--device", "OD0001", "--grab", "1:" + fifo.string()});
  ASSERT_TRUE(qxhost.AwaitAsleep(SYS_openat));
  std::optional<os::NamedLock> logLock(std::in_place, "qxStdOutWriteLock");
  logLock->lock();
  {
    std::ifstream reader(fifo, std::ios::binary);
    std::string picture((std::istreambuf_iterator<char>(reader)), {});
    EXPECT_EQ(picture.size(), 248u * 250u);
  }
  ASSERT_TRUE(qxhost.AwaitLine("frame 0: OK"));
  ASSERT_TRUE(qxhost.AwaitThreadAsleepIn(SYS_fcntl));
  qxhost.Interrupt();
  logLock.reset();
  EXPECT_EQ(qxhost.Finish(), 1);
  EXPECT_THAT(qxhost.Errors(), EndsWith("qxhost: interrupted\n"));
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
