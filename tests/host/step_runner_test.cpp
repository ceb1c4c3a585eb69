/*
 * Runs command-line words through ParseArguments and StepRunner against a fake driver, and
 * compares the printed text. The fixture fills a small property tree whose entries differ in
 * flags, limits and type, so that one listing shows how each kind is printed. Errors end a run and
 * their message is appended to the output, which lets a test check both in one string. The driver
 * also counts how often it was opened and can give chosen frames a result other than OK.
 */
#include "host/command/step_runner.h"

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "host/fake_driver.h"
#include "support/test_home.h"

namespace qx::host {
namespace {

using testing::HasSubstr;

class Steps : public testing::Test {
 protected:
  Steps() {
    const std::string camera = "Data/ImagingSubsystem/Setting/Base/Camera/";
    // The slash inside the parentheses is part of the name, so splitting a path at every slash
    // would miss this property.
    const HComponent mode = FakeDriver::Add(camera + "Mode(a/b)", 0);
    qxPropAddTranslationEntry(mode, "Off", UValue{0});
    qxPropAddTranslationEntry(mode, "On", UValue{1});
    // The format applies in listings and descriptions, "20 ms", while getting the property by
    // itself prints the bare 20.
    const HComponent timeout = FakeDriver::Add(camera + "Timeout", 20, kSetting, "%d ms");
    FakeDriver::Write(timeout, 1, kMinValue);
    FakeDriver::Write(timeout, 99, kMaxValue);
    const UParam doc = UParam::String("How long to wait");
    qxPropSetComponentInfo(timeout, InfoItem::kDocString, &doc, 1);
    FakeDriver::Add(camera + "Gains", 0.0, kSetting | kGrowable);
    // Left out of the folder's listing, yet readable when asked for by path.
    FakeDriver::Add(camera + "Hidden", 1, kSetting | kHidden);
    FakeDriver::Add(camera + "User/Password", "secret");
    // Binary data is taken whole: "a;b;c" is one value of 5 bytes here, whereas "1.5;-2" makes two
    // values of Gains.
    FakeDriver::Add(camera + "User/Data", "abc", kSetting | kBinary);
    FakeDriver::Add(camera + "User/Locked", 1, kWritable);
    // Takes an integer and a string and returns the integer. A negative one counts as a failure,
    // whose text is the last error set here. The string is the final argument and keeps its
    // semicolons: "-2112;a;b" arrives as -2112 and "a;b".
    driver_.AddMethod(camera + "User/Check@iis", [](std::span<UParam> params) {
      qxPropSetLastError(kErrBadParameter, params[1].value.As<const char*>());
      return params[0].value.As<int>();
    });
  }

  // What the steps print, and the message of the one that fails.
  std::string Run(const std::vector<std::string>& words) {
    // The runner keeps writing to the same stream, so the text of an earlier run has to go first.
    out_.str("");
    try {
      for (const Step& step : ParseArguments(words).steps) runner_.Run(step);
    } catch (const Error& error) {
      out_ << error.what();
    }
    return out_.str();
  }

  FakeDriver driver_;
  std::ostringstream out_;
  const std::atomic<bool> interrupted_ = false;
  // Declared last because it is given the stream, the flag and a way to open the driver, which
  // must exist before it.
  StepRunner runner_{FakeDriver::List("Entry"), [this] { return driver_.Open(); }, out_,
                     interrupted_};
};

TEST_F(Steps, OnlyAStepOutsideTheEntryOpensTheDevice) {
  EXPECT_EQ(Run({"--get", "Device/Serial"}), "XX0001\n");
  EXPECT_EQ(driver_.openCount, 0);
  EXPECT_EQ(
      Run({"--get", "Camera/Timeout", "--get", "ImagingSubsystem/Setting/Base/Camera/Hidden"}),
      "20\n1\n");
  // Two steps needed the device, and it was opened once for both.
  EXPECT_EQ(driver_.openCount, 1);
}

TEST_F(Steps, SetGetDescribeAndCall) {
  EXPECT_EQ(Run({"--set", "Camera/Mode(a/b)=On", "--set", "Camera/Gains=1.5;-2", "--set",
                 "Camera/User/Data=a;b;c", "--get", "Camera"}),
            "Mode(a/b) = On\n"
            "Timeout = 20 ms\n"
            "Gains = 1.5;-2\n"
            "User/\n"
            "  Password = ********\n"
            "  Data = <5 bytes>\n"
            "  Locked = <not readable>\n"
            "  Check@iis\n");
  EXPECT_EQ(Run({"--describe", "Camera/Timeout"}),
            "Timeout\n"
            "  type:    integer\n"
            "  access:  read and write\n"
            "  value:   20 ms\n"
            "  minimum: 1\n"
            "  maximum: 99\n"
            "\nHow long to wait\n");
  EXPECT_THAT(Run({"--describe", "Camera/Mode(a/b)"}), HasSubstr("Off = 0\n           On = 1\n"));
  EXPECT_EQ(Run({"--call", "Camera/User/Check=0x10;text"}), "16\n");
  EXPECT_EQ(Run({"--call", "Camera/User/Check=-2112;a;b"}),
            "-2112\nCamera/User/Check: a;b (code -2112)");
}

TEST_F(Steps, AFailureNamesThePathTheCodeAndWhatWouldDo) {
  const std::array<std::string, 3> cases[] = {
      {"--set", "Camera/Mode(a/b)=Maybe", "it takes one of: Off, On (code -2012)"},
      {"--set", "Camera/Timeout=100", "it takes 1 to 99 (code -2017)"},
      {"--set", "Device/Serial=X", "is read-only (code -2004)"},
      {"--get", "Camera/Absent/X", "There is no 'Absent' in 'Camera' (code -2019)"},
      {"--get", "Absent", "(code -2019)"},
      {"--get", "Camera/User/Locked", "(code -2003)"},
      {"--get", "Request/Result", "No frame has been grabbed yet (code -2019)"},
      {"--call", "Camera/User/Check=1", "takes 2 argument(s) (code -2032)"},
      {"--call", "Camera/User/Check=x;y", "(code -2027)"},
      {"--call", "Camera/Timeout", "(code -2002)"}};
  for (const auto& [option, operand, ending] : cases) {
    // The message starts with the path as typed, without the value: "Camera/Timeout=100" gives
    // "Camera/Timeout: ". Without an equals sign, find returns npos and substr keeps the whole
    // operand.
    EXPECT_THAT(Run({option, operand}),
                testing::AllOf(testing::StartsWith(operand.substr(0, operand.find('=')) + ": "),
                               testing::EndsWith(ending)));
  }
}

TEST_F(Steps, GrabReportsSavedAndFailedFrames) {
  EXPECT_THAT(Run({"--grab", "3", "--get", "Request/Result"}),
              testing::MatchesRegex("3 frames in [0-9.]+ s \\([0-9.]+ frames/s\\)\nOK\n"));

  // The driver numbers frames across grabs. The three above were 0 to 2, so 3 is the first of the
  // next grab, reported as frame 0.
  driver_.resultOfFrame[3] = kResultTimeout;
  EXPECT_THAT(
      Run({"--grab", "2:" + (test::Home() / "frame-#.raw").string()}),
      testing::AllOf(testing::StartsWith("frame 0: Timeout\nframe 1: OK Mono8 2x1\n2 frames"),
                     HasSubstr("1 of 2 frames were not OK")));
  EXPECT_FALSE(std::filesystem::exists(test::Home() / "frame-0.raw"));
  std::string bytes;
  std::ifstream(test::Home() / "frame-1.raw") >> bytes;
  // Frame 1 of this grab is the driver's frame 4, and both pixels hold 4. The byte is not white
  // space, so >> reads it like a letter.
  EXPECT_EQ(bytes, "\4\4");
}

}  // namespace
}  // namespace qx::host
