#include "runtime/log/debug_file_parser.h"

#include <gmock/gmock.h>

#include "support/scoped_variable.h"

namespace qx {
namespace {

using enum LogFileFormat;
using testing::FieldsAre;

constexpr char kDefaultSheet[] = "Qalvex_dadurirLogFile.xsl";

TEST(DebugFileParser, ReadsAnEntrysAttributes) {
  const std::pair<std::string, WriterSettings> cases[] = {
      {"outputmask='111' outputfile='f'", {"", kDefaultSheet, kXml, 0, 0, false}},
      {"flags='100110'", {"", kDefaultSheet, kXml, 0x26, 2, true}},
      {"flags='abc1' outputmask='101' clearFile='x'", {"", kDefaultSheet, kXml, 1, 1, false}},
      {"flags='1" + std::string(33, '0') + "' fileFormat='html' clearFile='2'",
       {"", kDefaultSheet, kXml, 2, 2, true}},
      {"flags='' outputmask='110' outputfile='f' fileFormat='Text' clearFile='0' stylesheet='s'",
       {"f", "s", kText, 0, 6, false}},
      {"flags='1' fileFormat='QXLOG'", {"", kDefaultSheet, kFragment, 1, 2, true}},
  };
  for (const auto& [attributes, s] : cases) {
    CDebugFileParser parser("Writer");
    ASSERT_TRUE(parser.Parse("<DebugWriter name='wRITER' " + attributes + "/>"));
    EXPECT_TRUE(parser.Found());
    EXPECT_THAT(parser.Settings(), FieldsAre(s.outputFile, s.stylesheet, s.fileFormat, s.flags,
                                             s.outputMask, s.clearFile))
        << attributes;
  }
}

TEST(DebugFileParser, LaterEntriesWinAndAllFragmentFilesAreCollected) {
  const test::ScopedVariable debugOutput("QX_DEBUG_OUTPUT", "1");
  testing::internal::CaptureStderr();
  CDebugFileParser parser("w");
  EXPECT_TRUE(parser.Parse(R"(<DebugWriterList>
      <DebugWriter name="w" flags="1" outputfile="a" fileFormat="qxlog" stylesheet="s"/>
      <Stranger/>
      <DebugWriter name="w" flags="10" outputfile="b"/>
      <DebugWriter name="other" flags="111" outputfile="c" fileFormat="qxlog"/>
      <DebugWriter outputfile="d" fileFormat="qxlog"/></DebugWriterList>)"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "CDebugFileParser::OnStartElement: Unrecognized XML tag: Stranger\n");
  EXPECT_THAT(parser.Settings(), FieldsAre("b", "s", kXml, 2, 2, true));
  EXPECT_THAT(parser.FragmentFiles(), testing::ElementsAre("a", "c", "d"));
}

}  // namespace
}  // namespace qx
