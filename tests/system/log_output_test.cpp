// What a user of qxhost learns from the driver's log, and stored files that would stop the driver.

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/scoped_variable.h"
#include "system/system_test.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

constexpr char kDefaultConfiguration[] =
    "}: LogMsgWriter::logCurrentConfiguration: output set to system debug output, bitmask set to "
    "10000000 00000000 00000000 00001100.\n";

struct Outcome {
  int status;  // -1 when it was killed
  std::string output;
  std::string errors;
};

// Runs the built qxhost with arguments that the shell splits. It is killed once kPatience has
// passed, and its memory is bounded, so that a wait or a read without end fails the test rather
// than stopping it or the machine. The sanitizers reserve more address space than any bound allows.
Outcome RunQxhost(const std::string& arguments) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const std::string bound;
#else
  const std::string bound = "ulimit -v 1048576; ";
#endif
  const fs::path program = fs::read_symlink("/proc/self/exe").replace_filename("qxhost");
  const fs::path errors = Home() / "errors.txt";
  const std::string command = bound + "exec timeout --signal=KILL " +
                              std::to_string(kPatience.count()) + " '" + program.string() + "' " +
                              arguments + " 2>'" + errors.string() + "'";
  FILE* const pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, "cannot start it", ""};
  Outcome run{};
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ostringstream text;
  text << std::ifstream(errors).rdbuf();
  run.errors = text.str();
  return run;
}

fs::path DataFile(const std::string& name) {
  return Home() / "documents/Dorskel/Qalvex acquire" / name;
}

void Write(const std::string& name, const std::string& text) {
  fs::create_directories(DataFile(name).parent_path());
  std::ofstream(DataFile(name)) << text;
}

class LogOutput : public SystemTest {
 protected:
  const ScopedVariable shown_{"QX_DEBUG_OUTPUT", "1"};
};

TEST_F(LogOutput, WithoutAFlagsFileErrorsGoToStandardError) {
  const std::string exportGeneric =
      "--device OD0001 --call CameraDescriptions/Digital_Generic/Export";
  const std::string error =
      "}: qx::CCamera::SaveToFile: It is not allowed to save 'Generic' camera descriptions. "
      "Changes in these lists will only be temporary.\n";
  Outcome run = RunQxhost(exportGeneric);
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.errors, AllOf(HasSubstr(kDefaultConfiguration), HasSubstr(error)));

  {
    const ScopedVariable unseen("QX_DEBUG_OUTPUT", std::nullopt);
    EXPECT_THAT(RunQxhost(exportGeneric).errors, Not(HasSubstr("}: ")));
  }

  // A flags file rules as ever: the writers that it leaves out write nothing.
  Write("Logs/qxDebugFlags.qxd", "<DebugWriter name='other' flags='1100'/>");
  run = RunQxhost(exportGeneric);
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.errors, Not(HasSubstr("}: ")));
}

}  // namespace
}  // namespace qx::test
