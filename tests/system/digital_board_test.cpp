/*
 * Checks how a digital board is driven, from the properties a host writes to the frames it gets
 * and the calls the board receives. The fixture opens OD0001 before each test, which then writes
 * properties and compares frames, visible features or recorded calls. Taking the recorded calls
 * also empties the record, so each expectation covers only what came since the calls were last
 * taken.
 */
#include "system/system_test.h"

namespace qx::test {
namespace {

using board::CallText;
using testing::ElementsAre;
using testing::IsEmpty;

class DigitalBoard : public SystemTest {
 protected:
  void SetUp() override { Open("OD0001"); }
  void SetCamera(const std::string& entry, const std::string& value) {
    Set("CameraDescriptions/Digital_Generic/" + entry, value);
  }
};

TEST_F(DigitalBoard, DeliversNumberedFramesOfTheDefaultArea) {
  for (int number = 0; number < 3; ++number) {
    const host::Frame frame = Grab();
    EXPECT_EQ(Summary(frame), "OK Mono8 248x250");
    EXPECT_EQ(frame["Info/FrameNr"].Get(), number);
    EXPECT_EQ(frame["Info/CameraOutputUsed"].GetText(), "Auto");
  }
}

TEST_F(DigitalBoard, UserAreaIsCutFromTheActiveOne) {
  Board().SetPicture(board::PaintPicture(64, 64, 12, [](int x, int y) { return 64 * y + x; }));
  SetCamera("BitsPerPixel", "12");
  SetCamera("ActiveVideoAoi/Y", "3");
  Set({{"Camera/AoiMode", "User"},
       {"Camera/Aoi/X", "10"},
       {"Camera/Aoi/W", "101"},
       {"Camera/Aoi/H", "50"}});
  {
    const host::Frame frame = Grab();
    EXPECT_EQ(Summary(frame), "OK Mono12 100x50");
    EXPECT_EQ(frame["Image/OffsetX"].Get(), 10);
    EXPECT_EQ(SampleAt(frame, 0, 0), 64 * 3 + 10);
    EXPECT_EQ(SampleAt(frame, 99, 49), 64 * 52 + 109 % 64);
  }
  // The active area is 248 wide, so X = 200 leaves 48 columns. X may go up to 250, past the right
  // edge, and only 251 is refused when it is written.
  Set("Camera/Aoi/X", "200");
  EXPECT_EQ(Summary(Grab()), "OK Mono12 48x50");
  Set("Camera/Aoi/X", "250");  // nothing is left: no frame may be waited for
  EXPECT_EQ(Summary(Grab()), "Error");
  EXPECT_EQ(CodeOf([&] { Set("Camera/Aoi/X", "251"); }), kErrValTooLarge);
}

TEST_F(DigitalBoard, ProgramsEverythingOnceAndThenOnlyChanges) {
  Board().RecordCalls({"SetCameraTaps", "SetPixelClockEdge", "SetPropS", "SetTriggerPeriod",
                       "SetTriggerEdge", "SetTriggerMode", "SelectVideoChannel",
                       "SetOutputFormat"});
  // Grabs before it takes the calls, so that whatever is programmed for the capture is in the
  // list.
  const auto callsOfAFrame = [&] {
    EXPECT_TRUE(Grab().IsOk());
    return Board().TakeCalls();
  };
  EXPECT_THAT(callsOfAFrame(),
              ElementsAre(CallText("SetCameraTaps", 0x10E), "SetPixelClockEdge(1)",
                          "SetPropS(NGrab, GbLineMode, 0)", "SetTriggerPeriod(0)",
                          "SetTriggerMode(0)", "SelectVideoChannel(1)", "SetOutputFormat(0)"));
  EXPECT_THAT(callsOfAFrame(), IsEmpty());

  SetCamera("BitsPerPixel", "10");
  SetCamera("FrameSync", "FallingEdge");
  EXPECT_THAT(callsOfAFrame(),
              ElementsAre(CallText("SetCameraTaps", 0x20F), "SetOutputFormat(18)"));
  SetCamera("PixelsPerCycle", "2");
  SetCamera("PixelClk", "FallingEdge");
  SetCamera("ScanMode", "Line");
  EXPECT_THAT(callsOfAFrame(), ElementsAre(CallText("SetCameraTaps", 0x20E), "SetPixelClockEdge(2)",
                                           "SetPropS(NGrab, GbLineMode, 1)"));
  // The mode is written first, yet the board must get the period first and the mode after it.
  Set({{"Camera/TriggerMode", "Periodically(SW)"}, {"Camera/SoftwareTriggerPeriod_ms", "2"}});
  EXPECT_THAT(callsOfAFrame(), ElementsAre("SetTriggerPeriod(2)", "SetTriggerMode(1)"));
}

TEST_F(DigitalBoard, TransferFormatSuitsCameraAndDestination) {
  SetCamera("BitsPerPixel", "12");
  const struct {
    const char *camera, *transfer, *destination;
    SdkOutputFormat expected;
  } cases[] = {
      {"Mono", "Auto", "Auto", SdkOutputFormat::kGrey16},
      {"Mono", "Auto", "RGB888Packed", SdkOutputFormat::kGrey8},
      {"Mono", "Auto", "Mono8", SdkOutputFormat::kGrey16},
      {"Bayer", "Auto", "Auto", SdkOutputFormat::kGrey8},
      {"Bayer", "Mono12", "Auto", SdkOutputFormat::kGrey16},
      {"Mono", "RGB888Packed", "Auto", SdkOutputFormat::kBgr},
  };
  Board().RecordCalls({"SetOutputFormat"});
  // The order of the cases matters: the format is programmed only when it changes, so each case
  // must expect another one than the case before it. Two equal neighbours would leave the list of
  // calls empty.
  for (const auto& c : cases) {
    SetCamera("Format", c.camera);
    Set({{"Camera/PixelFormat", c.transfer}, {"ImageDestination/PixelFormat", c.destination}});
    EXPECT_TRUE(Grab().IsOk());
    EXPECT_THAT(Board().TakeCalls(), ElementsAre(CallText("SetOutputFormat", c.expected)))
        << c.camera << ' ' << c.transfer << ' ' << c.destination;
  }
}

TEST_F(DigitalBoard, FeaturesAreShownOnlyWhereTheyApply) {
  EXPECT_THAT(VisibleIn("Camera"), ElementsAre("Type", "AoiMode", "PixelFormat",
                                               "ImageRequestTimeout_ms", "TriggerMode"));
  Set({{"Camera/AoiMode", "User"}, {"Camera/TriggerMode", "Periodically(SW)"}});
  EXPECT_THAT(VisibleIn("Camera"), testing::IsSupersetOf({"Aoi", "SoftwareTriggerPeriod_ms"}));
  EXPECT_EQ(Get("Connector/PinDescription"), "J1");
  EXPECT_EQ(At("Connector/VideoChannel").Get(kMaxValue), 0);

  // The component is looked up once and asked twice, so the second answer shows that its
  // visibility follows the camera's format.
  const host::Component parity = At("CameraDescriptions/Digital_Generic/BayerParity");
  EXPECT_TRUE(parity.IsHidden());
  SetCamera("Format", "Bayer");
  EXPECT_FALSE(parity.IsHidden());
}

TEST_F(DigitalBoard, OutputsFollowTheirPropertiesAndInputsTheBoard) {
  const std::string outputs = "IOSubSystem/DigitalOutputs/";
  const std::string second = outputs + "DigOut1(J1.18(+)/J1.52(-))";
  const auto lastCallAfter = [&](const std::string& path, const std::string& value) {
    Set(path, value);
    const auto calls = Board().TakeCalls();
    return calls.empty() ? "" : calls.back();
  };
  Board().RecordCalls({"SetOutput", "SetPulseSequence"});
  EXPECT_TRUE(At(outputs + "PulseStartEvent").IsHidden());
  EXPECT_EQ(lastCallAfter(second + "/State", "On"), "SetOutput(1, 1)");

  // 69 is enabled, delaying the image, and starting high.
  EXPECT_EQ(lastCallAfter(second + "/Mode", "SinglePulse"), "SetPulseSequence(1, 69, {100, 100})");
  EXPECT_THAT(VisibleIn(second), ElementsAre("Mode", "Polarity", "Delay_us", "Width_us"));
  // Without a delay the sequence holds the width alone, and the flags go from 69 to 68.
  EXPECT_EQ(lastCallAfter(second + "/Delay_us", "0"), "SetPulseSequence(1, 68, {100})");
  Set(second + "/Mode", "UserDefinedPulse");
  // 100 and 200 reach the board as 10 and 20. The 5 is less than one such step: neither it nor the
  // 300 behind it arrives.
  EXPECT_EQ(lastCallAfter(second + "/PolaritySwitchAfter_us", "100;200;5;300"),
            "SetPulseSequence(1, 68, {10, 20})");
  Set(outputs + "ImageTrigger", "Immediately");
  EXPECT_EQ(lastCallAfter(outputs + "PulseStartEvent", "Frame"),
            "SetPulseSequence(1, 96, {10, 20})");

  // The sequence is withdrawn before the output is set. The State written at the start of the test
  // has outlived the pulse modes and is put back.
  Set(second + "/Mode", "Manual");
  EXPECT_THAT(Board().TakeCalls(), ElementsAre("SetPulseSequence(-1, 0, {})", "SetOutput(1, 1)"));

  // Bit 2 stands for DigIn2, so DigIn0 must still read as off.
  Board().SetInputs(0b100);
  EXPECT_EQ(Get("IOSubSystem/DigitalInputs/DigIn2(J1.33(+)/J1.67(-))"), "On");
  EXPECT_EQ(Get("IOSubSystem/DigitalInputs/DigIn0(J1.31(+)/J1.65(-))"), "Off");
}

}  // namespace
}  // namespace qx::test
