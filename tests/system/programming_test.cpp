// How the boards are programmed for each request: a setting that the board refuses is sent again,
// and no frame is taken with it.
#include <algorithm>
#include <span>

#include "system/system_test.h"

namespace qx::test {
namespace {

using board::CallText;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr char kRefused[] = "refused";

using Programming = SystemTest;

// A uniform scene gives a uniform line in any format with one sample a pixel. Bytes in a wider
// format than the frame's would not be: BGRx has a fourth byte of 0, and 16-bit samples of 8-bit
// values a high byte other than the low one.
bool IsUniform(const host::Frame& frame) {
  const host::Picture& image = frame.Image();
  const std::span<const std::uint8_t> line = image.Line(0).first(image.width);
  return line[0] != 0 && std::ranges::count(line, line[0]) == image.width;
}

TEST_F(Programming, RefusedFormatIsSentAgainAndNoFrameIsTakenWithoutIt) {
  const struct {
    const char* serial;
    const char* wider;  // than Mono8
  } boards[] = {{"OD0001", "RGBx888Packed"},
                {"OC0001", "RGBx888Packed"},
                {"OG0001", "Mono10"},
                {"OR0001", "RGBx888Packed"}};
  for (const auto& b : boards) {
    SCOPED_TRACE(b.serial);
    Open(b.serial);
    Board().SetPicture(board::PaintPicture(4, 4, 8, [](int, int) { return 0xAA; }));
    Set("Camera/PixelFormat", b.wider);
    EXPECT_EQ(Grab().Image().FormatName(), std::string(b.wider));

    Board().RecordCalls({"SetOutputFormat"});
    Board().FailNextCall("SetOutputFormat", kSdkBadArgument, kRefused);
    Set("Camera/PixelFormat", "Mono8");
    std::vector<std::string> results;
    Device().Capture(4, [&](host::Frame& frame, int) {
      results.push_back(frame.ResultText());
      if (frame.IsOk()) {
        EXPECT_STREQ(frame.Image().FormatName(), "Mono8");
        EXPECT_TRUE(IsUniform(frame));
      }
    });
    EXPECT_THAT(results, ElementsAre("Error", "OK", "OK", "OK"));
    const std::string mono8 = CallText("SetOutputFormat", SdkOutputFormat::kGrey8);
    EXPECT_THAT(Board().TakeCalls(), ElementsAre(mono8, mono8));
  }
}

TEST_F(Programming, EachBoardSendsARefusedSettingAgainButNotOneTakenWithAWarning) {
  constexpr int kWarning = kSdkErrorIsWarning | int{kSdkBadArgument};
  const struct {
    const char *serial, *path, *value;
    const char* call;  // that tells the board
    int failure;       // an error word, or a kernel function's answer
  } cases[] = {
      {"OD0001", "CameraDescriptions/Digital_Generic/BitsPerPixel", "10", "SetCameraTaps",
       kSdkBadArgument},
      {"OD0001", "CameraDescriptions/Digital_Generic/ScanMode", "Line", "SetPropS", -1},
      {"OC0001", "Camera/LineCounter", "On", "SetLineCounterEnable", kSdkBadArgument},
      {"OC0001", "Camera/SoftwareTriggerPeriod_ms", "5", "SetTriggerMode", kSdkBadArgument},
      {"OG0001", "Camera/Gain_dB", "3", "SetGain", kSdkBadArgument},
      {"OG0001", "Camera/Offset_mV", "10", "SetOffset", kWarning},
      {"OR0001", "Connector/VideoChannel", "1", "SelectVideoChannel", kSdkBadArgument},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.serial) + " " + c.path);
    Open(c.serial);
    EXPECT_TRUE(Grab().IsOk());
    Board().RecordCalls({c.call});
    Board().FailNextCall(c.call, c.failure, kRefused);
    Set(c.path, c.value);
    const bool refused = c.failure != kWarning;
    EXPECT_EQ(Grab().Result(), refused ? host::kResultError : host::kResultOk);
    const std::vector<std::string> tried = Board().TakeCalls();
    EXPECT_THAT(tried, testing::Not(IsEmpty()));
    EXPECT_TRUE(Grab().IsOk());
    EXPECT_EQ(Board().TakeCalls(), refused ? tried : std::vector<std::string>{});
    EXPECT_TRUE(Grab().IsOk());
    EXPECT_THAT(Board().TakeCalls(), IsEmpty());
  }
}

TEST_F(Programming, AnotherOperationsErrorIsNotTakenForARefusedSetting) {
  Open("OD0001");
  EXPECT_TRUE(Grab().IsOk());
  Board().FailNextCall("SetOutput", kSdkBadArgument, kRefused);
  Set("IOSubSystem/DigitalOutputs/DigOut0(J1.17(+)/J1.51(-))/State", "On");
  Set("CameraDescriptions/Digital_Generic/BitsPerPixel", "10");
  EXPECT_TRUE(Grab().IsOk());
}

TEST_F(Programming, CameraLinkBoardRefusingTheFirstTapsProgramsWhatDiffersFromItsStart) {
  Open("OC0001");
  Set({{"CameraDescriptions/CameraLink_Generic/BitsPerPixel", "36"},
       {"CameraDescriptions/CameraLink_Generic/ScanMode", "Line"}});
  Board().RecordCalls({"SetCameraTaps", "SetPropS", "SetDataValidEnable", "SetTriggerPeriod",
                       "SetTriggerEdge", "SetTriggerMode", "SelectVideoChannel", "CallFuncS",
                       "SetLineCounterEnable", "SetOutputFormat"});
  // Taken to hold what it was opened with: channel 1, the data-valid signal on and no trigger
  // period. The setting has channel 0, no data valid and a period of 100.
  EXPECT_EQ(Grab().ResultText(), "Camera description not supported by the capture device");
  EXPECT_THAT(Board().TakeCalls(),
              ElementsAre("SetPropS(NGrab, GbLineMode, 1)", "SetDataValidEnable(0)",
                          "SetTriggerPeriod(0)", "SetTriggerMode(0)", "SelectVideoChannel(1)"));
  EXPECT_EQ(Grab().ResultText(), "Camera description not supported by the capture device");
  EXPECT_THAT(Board().TakeCalls(), IsEmpty());

  // The first camera that can be captured programs everything.
  Set("CameraDescriptions/CameraLink_Generic/BitsPerPixel", "8");
  EXPECT_TRUE(Grab().IsOk());
  EXPECT_THAT(Board().TakeCalls(),
              ElementsAre(CallText("SetCameraTaps", kSdkTaps1x8), "SetPropS(NGrab, GbLineMode, 1)",
                          "SetDataValidEnable(0)", "SetTriggerPeriod(0)", "SetTriggerMode(0)",
                          "SelectVideoChannel(1)",
                          "CallFuncS(NGrab, GclSetSerialSettings, 9600, 0, 0, 0, 0, 0, 0)",
                          "SetLineCounterEnable(0)", "SetOutputFormat(0)"));
}

}  // namespace
}  // namespace qx::test
