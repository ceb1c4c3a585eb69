#include "runtime/log/log_writer.h"

#include <gmock/gmock.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "os/files.h"
#include "runtime/log/log_file_list.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "runtime/xml_parser.h"
#include "support/child_process.h"
#include "support/scoped_variable.h"

namespace qx {
namespace {

namespace fs = std::filesystem;
using testing::AllOf;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::Not;
using testing::StartsWith;

std::string PathOf(const std::string& name) { return getLogPath() + '/' + name; }

std::string Read(const std::string& name) { return os::ReadFile(PathOf(name)).value_or("missing"); }

void Write(const std::string& name, const std::string& text) {
  fs::create_directories(getLogPath());
  ASSERT_FALSE(os::ReplaceFile(PathOf(name), text));
}

void Configure(const std::string& entries) {
  Write(kDebugFlagsFileName, "<DebugWriterList>" + entries + "</DebugWriterList>");
}

// An entry that sends errors to the file of the writer's own name.
std::string FileEntry(const std::string& name, const std::string& attributes = "") {
  return "<DebugWriter name='" + name + "' flags='1000' outputmask='100' outputfile='STDLOGDIR\\" +
         name + "' " + attributes + "/>";
}

std::string DebugOutputOf(auto action) {
  const test::ScopedVariable debugOutput("QX_DEBUG_OUTPUT", "1");
  testing::internal::CaptureStderr();
  action();
  return testing::internal::GetCapturedStderr();
}

// The error messages of an XML log, which must be one complete document.
std::vector<std::string> ErrorsIn(const std::string& name) {
  struct Reader : CExpatImpl {
    void OnStartElement(std::string_view, const XmlAttributes& attributes) override {
      if (attributes.Find("df") == "3") errors.emplace_back(attributes.Find("msg").value());
    }
    std::vector<std::string> errors;
  } reader;
  EXPECT_TRUE(reader.Parse(Read(name))) << reader.GetErrorString() << '\n' << Read(name);
  return reader.errors;
}

TEST(LogWriter, WithoutAFlagsFileErrorsAndWarningsReachTheDebuggerWhereItIsSeen) {
  const std::string output = DebugOutputOf([] {
    const LogMsgWriter log("w");
    log.writeImportantInformation("dropped\n");
    log.writeWarning("warning\n");
    log.writeError("error\n");
    log.writeTrace("dropped\n");
    log.writeAlways("kept %d\n", 7);
    EXPECT_EQ(log.getLogFileName(), "");
  });
  const std::string head =
      R"(\{[ 0-9]{10}, [ 0-9]{10}, )" + sprintfToString("%10d", getpid()) + R"(\}: )";
  EXPECT_THAT(output,
              MatchesRegex(head +
                           "LogMsgWriter::logCurrentConfiguration: output set to system "
                           "debug output, bitmask set to 10000000 00000000 00000000 00001100.\n" +
                           head + "warning\n" + head + "error\n" + head + "kept 7\n"));
  EXPECT_FALSE(LogMsgWriter::hasDebugWriterEntry("w"));

  const test::ScopedVariable unseen("QX_DEBUG_OUTPUT", std::nullopt);
  const LogMsgWriter log("w");
  EXPECT_TRUE(log.IsEnabled(LogLevel::kAlways));
  EXPECT_FALSE(log.IsEnabled(LogLevel::kWarning));
  EXPECT_FALSE(log.IsEnabled(LogLevel::kError));
}

TEST(LogWriter, WithoutAnEntryItIsSilent) {
  Configure("<DebugWriter name='other' flags='1111'/><DebugWriter name='' flags='1111'/>");
  for (const char* name : {"w", ""}) {
    EXPECT_EQ(DebugOutputOf([&] { LogMsgWriter(name).writeAlways("dropped"); }), "");
    EXPECT_FALSE(LogMsgWriter::hasDebugWriterEntry(name));
  }
  EXPECT_TRUE(LogMsgWriter::hasDebugWriterEntry("OTHER"));
}

TEST(LogWriter, WritesTheEnabledLevelsAsTextAndToStandardOutput) {
  Configure(R"(<DebugWriter name="w" flags="100110" outputmask="101" fileFormat="text"
                            outputfile="STDLOGDIR\new/a&amp;b.txt"/>)");
  const std::string longText(1000, 'x');
  testing::internal::CaptureStdout();
  {
    const LogMsgWriter log("w");
    EXPECT_EQ(log.getLogFileName(), PathOf("new/a&b.txt"));
    log.writeWarning("<warning>\n");
    log.writeError("error\n");
    log.writeTrace("%s\n", longText.c_str());
  }
  EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("}: <warning>\n{"));

  const std::string process = "Process " + std::to_string(getpid());
  const auto entry = [](int level, const std::string& message) {
    return AllOf(
        MatchesRegex(R"(ts="[ 0-9]{10}" td="[ 0-9]{10}" procId.*)"),
        EndsWith(sprintfToString(" procId=\"%10d\" df=\"%2d\":", getpid(), level) + message));
  };
  EXPECT_THAT(
      split(Read("new/a&b.txt"), "\n"),
      ElementsAre(
          AllOf(HasSubstr("td=\"         0\""), entry(1, "LogMsgWriter::logCurrentConfiguration: " +
                                                             process + " connected to logger w.")),
          entry(31, "LogMsgWriter::logCurrentConfiguration: output set to standard out, file(" +
                        PathOf("new/a#b.txt") +
                        "), bitmask set to 10000000 00000000 00000000 00100110."),
          entry(2, "<warning>"), entry(5, longText),
          entry(1, "LogMsgWriter::~LogMsgWriter: " + process + " disconnected from logger w.")));
}

TEST(LogWriter, FramesAnXmlFile) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "<?xml-stylesheet href=\"Qalvex_dadurirLogFile.xsl\" type=\"text/xsl\"?>\n"},
      {"stylesheet='None'", "<?xml-stylesheet href=\"None\" type=\"text/xsl\"?>\n"},
      {"stylesheet='none'", ""},
  };
  for (const auto& [attribute, line] : cases) {
    Configure(FileEntry("w", attribute));
    LogMsgWriter("w").writeError("e");
    EXPECT_THAT(
        Read("w.xml"),
        AllOf(StartsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n" +
                         line + "<Qalvex_dadurirLogFile name=\"" + PathOf("w.xml") +
                         "\">\n<logmsg ts=\""),
              EndsWith("df=\"3\" msg=\"e\" />\n</Qalvex_dadurirLogFile>")));
  }
}

TEST(LogWriter, ContinuesAFileThatIsNotToBeCleared) {
  Configure(FileEntry("x", "clearFile='0'") + FileEntry("t", "clearFile='0' fileFormat='text'"));
  LogMsgWriter("x").writeError("first");
  LogMsgWriter("x").writeError("second");
  EXPECT_THAT(ErrorsIn("x.xml"), ElementsAre("first", "second"));
  EXPECT_FALSE(fs::exists(PathOf("x.xml.bak")));

  Write("t.txt", "ts=\"         3\" td=\nts=\"        12\" td=\n");
  LogMsgWriter{"t"};
  unsigned ticks = 0, delta = 0;
  ASSERT_EQ(
      std::sscanf(split(Read("t.txt"), "\n").at(2).c_str(), "ts=\"%u\" td=\"%u\"", &ticks, &delta),
      2);
  EXPECT_EQ(delta, ticks - 12);
}

TEST(LogWriter, TheClosingTagOfTheFirstHolderFollowsTheOthersEntries) {
  Configure(FileEntry("w"));
  {
    const LogMsgWriter first("w");
    first.writeError("first");
    LogMsgWriter("w").writeError("second");
    EXPECT_THAT(Read("w.xml"), Not(HasSubstr("</")));
  }
  EXPECT_THAT(ErrorsIn("w.xml"), ElementsAre("first", "second"));
}

TEST(LogWriter, ProcessesAndThreadsShareAFileWhichTheNextRunBacksUp) {
  constexpr int kMessages = 100;
  Configure(FileEntry("w"));
  const auto run = [](const test::ChildProcess& other, const char* text) {
    other.Meet();
    const LogMsgWriter log("w");
    const auto write = [&] {
      for (int i = 0; i < kMessages; ++i) log.writeError("%s", text);
    };
    other.Meet();
    const std::jthread a(write), b(write);
  };
  test::ChildProcess child([&](const test::ChildProcess& parent) { run(parent, "child"); });
  run(child, "parent");
  ASSERT_TRUE(child.Join());

  LogMsgWriter("w").writeError("next run");
  EXPECT_THAT(ErrorsIn("w.xml"), ElementsAre("next run"));
  const auto errors = ErrorsIn("w.xml.bak");
  EXPECT_EQ(std::ranges::count(errors, "child"), 2 * kMessages);
  EXPECT_EQ(std::ranges::count(errors, "parent"), 2 * kMessages);
}

TEST(LogWriter, AKilledProcessNoLongerHoldsTheFile) {
  Configure(FileEntry("w"));
  test::ChildProcess child([](const test::ChildProcess& parent) {
    const LogMsgWriter log("w");
    log.writeError("child");
    parent.Meet();
    parent.Meet();
  });
  ASSERT_TRUE(child.Meet());
  {
    const LogMsgWriter log("w");
    child.Kill();
    log.writeError("parent");
  }
  EXPECT_THAT(ErrorsIn("w.xml"), ElementsAre("child", "parent"));
}

TEST(LogWriter, ListsEachFragmentFileOnce) {
  const std::string fragment = "fileFormat='qxlog'";
  Configure(FileEntry("b", fragment) + FileEntry("a", fragment) + FileEntry("unused", fragment));
  const auto listOf = [](const std::string& lines) {
    return "<logfiles>\n" + lines + "</logfiles>";
  };
  const std::string a = "  <logfile name=\"a.qxlog\" />\n";
  const std::string b = "  <logfile name=\"b.qxlog\" />\n";
  {
    const LogMsgWriter log("b");
    log.writeError("one");
    LogMsgWriter("b").writeError("two");
    LogMsgWriter{"a"};
    LogMsgWriter{"a"};
    EXPECT_EQ(Read("files.qxloglist"), listOf(a + b));
  }
  EXPECT_THAT(Read("b.qxlog"),
              AllOf(StartsWith("<logmsg "), HasSubstr("\"one\""), EndsWith("msg=\"two\" />\n")));
  EXPECT_TRUE(fs::exists(PathOf("a.qxlog.bak")));

  // The first writer on the machine drops the files that are gone.
  fs::remove(PathOf("b.qxlog"));
  LogMsgWriter{"nobody"};
  EXPECT_EQ(Read("files.qxloglist"), listOf(a));
}

TEST(LogWriter, ListKeepsNamesThatXmlMustEscape) {
  const std::string fragment = "fileFormat='qxlog'";
  const std::string awkward = "say \"hi\" >";
  Configure(FileEntry(awkward, fragment) + FileEntry("a", fragment));
  LogMsgWriter{awkward.c_str()};
  LogMsgWriter{"a"};
  CLogFileListParser list;
  ASSERT_TRUE(list.ParseFile(PathOf("files.qxloglist"))) << Read("files.qxloglist");
  EXPECT_THAT(list.FileNames(), ElementsAre("a.qxlog", awkward + ".qxlog"));
}

TEST(LogWriter, ReportsItsOwnTroubleAndGoesOn) {
  const auto outputWith = [](const std::string& attributes) {
    Configure("<DebugWriter name='w' flags='100' outputmask='110' " + attributes + "/>");
    return DebugOutputOf([] { LogMsgWriter{"w"}; });
  };
  Write("plain.xml", "");
  EXPECT_THAT(outputWith("outputfile='STDLOGDIR/plain.xml/w'"),
              AllOf(HasSubstr("LogMsgWriter::setOutputToFile: ERROR!!! Can't create file '" +
                              PathOf("plain.xml/w.xml") + "'. Stopping file output\n"),
                    HasSubstr("output set to system debug output, bitmask")));

  fs::create_directories(PathOf("plain.xml.bak/obstacle"));
  EXPECT_THAT(outputWith("outputfile='STDLOGDIR/plain'"),
              AllOf(HasSubstr("Failed to delete file '" + PathOf("plain.xml.bak") +
                              "'. errno: Directory not empty(39)"),
                    HasSubstr("Failed to rename file '" + PathOf("plain.xml") + "' to '")));

  EXPECT_THAT(
      outputWith("/><broken></other><more"),
      AllOf(HasSubstr("LogMsgWriter::processDebugData: ERROR!!! XML error: 7(mismatched tag).\n"),
            HasSubstr("00000100.\n")));

  const LogMsgWriter earlier;
  fs::remove(PathOf("files.qxloglist"));
  EXPECT_THAT(
      outputWith("outputfile='STDLOGDIR/f' fileFormat='qxlog'"),
      HasSubstr("WARNING!!! log file list(" + PathOf("files.qxloglist") + ") not found.\n"));
}

}  // namespace
}  // namespace qx
