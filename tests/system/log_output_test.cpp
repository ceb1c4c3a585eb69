// What a user of qxhost learns from the driver's log, and stored files that would stop the driver.

#include <sys/stat.h>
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
using testing::_;
using testing::AllOf;
using testing::Contains;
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

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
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
  void SetUp() override {
    ASSERT_EQ(RunQxhost("--device OD0001 --call CameraDescriptions/Digital_Generic/Copy=Good "
                        "--call CameraDescriptions/Digital_Good/Export")
                  .status,
              0);
  }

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

TEST_F(LogOutput, ADamagedCameraDescriptionIsLeftOutWithAWarning) {
  Write("CameraFiles/Digital_Damaged.xml", "<PropList");
  const Outcome run = RunQxhost("--device OD0001 --describe Camera/Type");
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.output, AllOf(HasSubstr("Digital_Good = 1"), Not(HasSubstr("Damaged"))));
  const std::string warning = "WARNING!!! Camera description file " +
                              DataFile("CameraFiles/Digital_Damaged.xml").string() +
                              " is left out: ";
  EXPECT_THAT(LinesOf(run.errors),
              AllOf(Contains(HasSubstr("WARNING")).Times(1),
                    Contains(AllOf(HasSubstr(warning), HasSubstr("unclosed token")))));
}

// What lies in the place of a stored file and is no plain file is passed over at once, as a
// missing file is: a FIFO would block the open, a device would never end.
TEST_F(LogOutput, StoredFilesThatAreNoPlainFileArePassedOver) {
  enum class Kind { kFifo, kEndlessDevice };
  const auto logTo = [](const std::string& attributes) {
    return "<DebugWriter name='qxOKRAN' flags='1100' outputmask='110' "
           "outputfile='STDLOGDIR/driver' " +
           attributes + "/>";
  };
  const std::vector<Kind> both = {Kind::kFifo, Kind::kEndlessDevice};
  const struct {
    const char* file;
    std::string entries;  // of the flags file; none when empty
    std::vector<Kind> kinds;
    testing::Matcher<std::string> errors;
  } cases[] = {
      {"Logs/qxDebugFlags.qxd", "", both, HasSubstr(kDefaultConfiguration)},
      {"CameraFiles/Digital_Bad.xml", "", both, HasSubstr("Digital_Bad.xml is left out")},
      {"Logs/driver.txt", logTo("fileFormat='text' clearFile='0'"), both, _},
      // The list is written before it is read, so only a device that takes what is written shows
      // the read.
      {"Logs/files.qxloglist", logTo("fileFormat='qxlog'"), {Kind::kEndlessDevice}, _},
  };
  for (const auto& c : cases) {
    for (const Kind kind : c.kinds) {
      SCOPED_TRACE(c.file + std::string(kind == Kind::kFifo ? " as a FIFO" : " as /dev/zero"));
      fs::remove_all(DataFile("Logs"));
      if (!c.entries.empty()) {
        Write("Logs/qxDebugFlags.qxd", "<DebugWriterList>" + c.entries + "</DebugWriterList>");
      }
      const fs::path path = DataFile(c.file);
      fs::create_directories(path.parent_path());
      if (kind == Kind::kFifo) {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
      } else {
        fs::create_symlink("/dev/zero", path);
      }

      const Outcome run = RunQxhost("--device OD0001 --grab 1 --describe Camera/Type");
      EXPECT_EQ(run.status, 0) << run.errors;
      EXPECT_THAT(run.output, AllOf(HasSubstr("1 frames in"), HasSubstr("Digital_Good = 1"),
                                    Not(HasSubstr("Digital_Bad"))));
      EXPECT_THAT(run.errors, c.errors);
      fs::remove(path);
    }
  }
}

}  // namespace
}  // namespace qx::test
