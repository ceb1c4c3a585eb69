/*
 * Tests the import of lookup tables from text files. Import() writes a file into the test's home
 * folder, enters its name in a setting and calls the import there, whose result code is returned.
 * The LUT mode has to be set beforehand, because it decides whether the file is read as pairs, as
 * single values or not at all. A failed import must leave a message in the log and the old values
 * in place.
 */
#include <sys/stat.h>

#include <fstream>

#include "imageproc/steps/lut/lut_step_test.h"
#include "support/test_home.h"

namespace qx::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class LutImport : public LutTest {
 protected:
  // Without `content` no file is written.
  int Import(const std::string& name, const char* content, const char* setting = "Base") {
    if (content) std::ofstream(Home() / name) << content;
    // An empty name is handed on as it is; joined to Home() it would name the folder.
    Lut(0, "FileName", setting).Set(name.empty() ? name : (Home() / name).string());
    return static_cast<int>(Lut(0, "Import", setting).Call());
  }
};

TEST_F(LutImport, PairsSurviveWindowsLineEndsAndStraySeparators) {
  Operation("LUTMode").Set("Interpolated");
  // Empty fields and lines are passed over, and so is the third number of a line. What remains is
  // (0, 255), (10, 20) and (255, 0). The extension is accepted in capitals.
  ASSERT_EQ(Import("pairs.CSV", "0;255\r\n\r\n;,\r\n,10,,20;30\r\n255; 0"), kNoError);
  EXPECT_EQ(Lut(0, "ValueCount").Get(), 3);
  EXPECT_THAT(Lut(0, "InputValues").GetAll(), ElementsAre(0, 10, 255));
  EXPECT_THAT(Mapped({0, 10, 255}), ElementsAre(255, 20, 0));
}

TEST_F(LutImport, DirectValuesEndWithTheTableAndStayInTheirSetting) {
  Driver().AddSetting("Derived");
  Operation("LUTMode", "Derived").Set("Direct");
  std::string content;
  for (int line = 0; line < 300; ++line) content += std::to_string(255 - line) + ";ignored\n";
  ASSERT_EQ(Import("direct.csv", content.c_str(), "Derived"), kNoError);

  const std::vector<int> values = Lut(0, "DirectValues", "Derived").GetAll();
  ASSERT_EQ(values.size(), 256u);
  EXPECT_EQ(values[55], 200);
  EXPECT_EQ(Lut(0, "DirectValues").Get(55), 0);
}

TEST_F(LutImport, FailuresAreLoggedAndLeaveTheValues) {
  EXPECT_EQ(Import("good.csv", "1;2\n3;4\n"), kErrExecutionFailed);
  EXPECT_THAT(Driver().LogText(), HasSubstr("LUT mode Gamma does not support file imports."));

  // Needed for the cases below to get past the refusal that Gamma causes above.
  Operation("LUTMode").Set("Interpolated");
  // What is no plain file is refused before it is read: a FIFO would block, a device never end.
  std::filesystem::create_directory(Home() / "folder.csv");
  ASSERT_EQ(mkfifo((Home() / "pipe.csv").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", Home() / "zero.csv");
  // "missing.txt" has a wrong extension too, but the missing file is what gets reported.
  const struct {
    const char *name, *content;
    int result;
    const char* message;
  } cases[] = {
      {"", nullptr, kErrBadParameter, "Not input file name specified."},
      {"good.txt", "1;2\n3;4\n", kErrBadParameter, "Supported file extensions: .csv."},
      {"missing.txt", nullptr, kErrFileNotFound,
       "missing.txt: No such file or directory; set FileName"},
      {"folder.csv", nullptr, kErrFileNotFound, "folder.csv: Is a directory;"},
      {"pipe.csv", nullptr, kErrFileNotFound, "pipe.csv: it is not a plain file;"},
      {"zero.csv", nullptr, kErrFileNotFound, "zero.csv: it is not a plain file;"},
      {"short.csv", "1;2\n5\r\n", kErrInvalidFileContent, "detected: 5(not enough data)"},
      {"single.csv", "1;2\n", kErrValTooSmall, "LUT file(exception: "},
      {"large.csv", "1;2\n256;4\n", kErrValTooLarge, "(-2017))"},
      {"header.csv", "in;out\n1;2\n", kErrInvalidValue, "(-2012))"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Import(c.name, c.content), c.result) << c.name;
    EXPECT_THAT(Driver().LogText(), HasSubstr(c.message));
    // Several of the files begin with or contain a valid pair, 1;2, so this also shows that
    // nothing is taken over in part.
    EXPECT_THAT(Lut(0, "InputValues").GetAll(), ElementsAre(0, 255)) << c.name;
  }
}

}  // namespace
}  // namespace qx::test
