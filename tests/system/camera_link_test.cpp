/*
 * Drives Camera Link boards through their camera descriptions: how depth, taps and geometries
 * limit each other, what the board is told of them, and how frames, serial port, pulse generator
 * and events behave. The tests set entries and then read back what the driver made of them, or
 * grab a frame and compare its summary or the calls the board recorded. Entries act on each other
 * as they are set, so the order within one SetCamera call matters. OC0001 is used as the board
 * with two connectors and PC0001 as the one with a single connector.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include "system/system_test.h"

namespace qx::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

constexpr char kNotSupported[] = "Camera description not supported by the capture device";

class CameraLink : public SystemTest {
 protected:
  void SetUp() override { Open("OC0001"); }

  // Goes through description_, so a test that has made a copy turns every helper to it by changing
  // that field.
  host::Component Camera(const std::string& entry) {
    return At("CameraDescriptions/CameraLink_" + description_ + "/" + entry);
  }
  // Sets the entries one at a time in the order given, as each may change the choices that the
  // next one finds.
  void SetCamera(Values values) {
    for (const auto& [entry, value] : values) Camera(entry).SetText(value);
  }
  // Depth, taps and the two geometries.
  std::string Taps() {
    return Camera("BitsPerPixel").GetText() + " " + Camera("PixelsPerCycle").GetText() + " " +
           Camera("TapsXGeometry").GetText() + " " + Camera("TapsYGeometry").GetText();
  }

  std::string description_ = "Generic";
};

TEST_F(CameraLink, DepthAndTapsNarrowEachOtherAndTheGeometries) {
  SetCamera({{"PixelsPerCycle", "2"}});
  EXPECT_THAT(Camera("TapsXGeometry").ChoiceTexts(), ElementsAre("1X2", "1X", "2X", "2XE", "2XM"));
  EXPECT_THAT(Camera("BitsPerPixel").ChoiceTexts(), ElementsAre("8", "10", "12"));
  // The X and Y geometries together supply the pixels per cycle: 1X with 1Y2 is 1 * 2, and 2XE
  // with 1Y below is 2 * 1. The X geometry stays while it fits, and Y moves to match.
  EXPECT_EQ(Taps(), "8 2 1X 1Y2");
  SetCamera({{"TapsXGeometry", "2XE"}});
  EXPECT_EQ(Taps(), "8 2 2XE 1Y");

  SetCamera({{"PixelsPerCycle", "4"}});
  EXPECT_THAT(Camera("TapsXGeometry").ChoiceTexts(),
              ElementsAre("1X4", "1X2", "2X", "2XE", "2XM", "4X", "2X2", "2X2E", "2X2M", "4XE"));
  // 2XE still fits at four pixels, so Y must supply the other factor of two and 1Y is no longer
  // offered.
  EXPECT_THAT(Camera("TapsYGeometry").ChoiceTexts(), ElementsAre("1Y2", "2YE"));
  EXPECT_NE(CodeOf([&] { SetCamera({{"BitsPerPixel", "16"}}); }), 0);

  SetCamera({{"PixelsPerCycle", "8"}});
  // At eight pixels X supplies all of them, as 4 * 2 in 4X2.
  EXPECT_THAT(Camera("TapsXGeometry").ChoiceTexts(), ElementsAre("1X8", "8X", "4X2", "4X2E"));
  SetCamera({{"PixelsPerCycle", "1"}});
  EXPECT_EQ(Taps(), "8 1 1X 1Y");
  SetCamera({{"PixelsPerCycle", "2"}});
  EXPECT_EQ(Taps(), "8 2 1X 1Y2");

  SetCamera({{"PixelsPerCycle", "1"}, {"BitsPerPixel", "14"}});
  // The limit works in the other direction too: 14 bits leave only one pixel per cycle to choose.
  EXPECT_THAT(Camera("PixelsPerCycle").ChoiceTexts(), ElementsAre("1"));
}

TEST_F(CameraLink, TapsDecideConfigurationPinsAndWhatEachBoardCanTake) {
  const struct {
    const char *bits, *taps, *output;
    int twoConnectorCode, oneConnectorCode;  // 0: refused
  } cases[] = {
      {"8", "3", "Base", 31, 31},  {"8", "4", "Medium", 30, 0},  {"8", "8", "Full", 0, 0},
      {"12", "2", "Base", 25, 25}, {"10", "3", "Medium", 0, 0},  {"14", "1", "Base", 28, 28},
      {"24", "1", "Base", 18, 18}, {"30", "1", "Medium", 29, 0}, {"36", "1", "Medium", 0, 0}};
  for (const bool twoConnectors : {true, false}) {
    Open(twoConnectors ? "OC0001" : "PC0001");
    Board().RecordCalls({"SetCameraTaps"});
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.bits) + " bits x " + c.taps);
      // One tap goes first because the last case's taps could rule out this case's depth: 14 bits,
      // for example, are not among the choices at two taps.
      SetCamera({{"PixelsPerCycle", "1"}, {"BitsPerPixel", c.bits}, {"PixelsPerCycle", c.taps}});
      EXPECT_EQ(Camera("VideoOutput").GetText(), c.output);
      const bool medium = twoConnectors && c.output == std::string("Medium");
      EXPECT_EQ(Get("Connector/PinDescription"), medium ? "Medium(J1,J3)" : "Base1(J1)");
      // The greatest channel number is 1 only where a second connector is free. Medium takes up
      // both J1 and J3, which leaves channel 0 alone.
      EXPECT_EQ(At("Connector/VideoChannel").Get(kMaxValue), twoConnectors && !medium);

      // The code serves twice: zero sends the case to the refusal below, and any other value is
      // the argument the board must get, in exactly one call for the frame.
      if (const int code = twoConnectors ? c.twoConnectorCode : c.oneConnectorCode) {
        EXPECT_TRUE(Grab().IsOk());
        EXPECT_THAT(Board().TakeCalls(), ElementsAre(board::CallText("SetCameraTaps", code)));
      } else {
        EXPECT_EQ(Grab().ResultText(), kNotSupported);
        // The refusal must come before the board is told anything about the taps.
        EXPECT_THAT(Board().TakeCalls(), IsEmpty());
      }
    }
  }
}

TEST_F(CameraLink, FormatFollowsTheCamera) {
  SetCamera({{"ActiveVideoAoi/W", "640"}, {"ActiveVideoAoi/H", "480"}, {"BitsPerPixel", "12"}});
  EXPECT_EQ(Summary(Grab()), "OK Mono12 640x480");
  SetCamera({{"Format", "Bayer"}, {"BayerParity", "Red-green"}});
  EXPECT_EQ(Summary(Grab()), "OK RGB121212Packed 640x480");
  Set("ImageProcessing/ColorProcessing", "Raw");
  // In raw mode the colours are not worked out, so the frame has to tell the parity of its mosaic.
  EXPECT_EQ(Grab()["Image/BayerMosaicParity"].GetText(), "Red-green");
  SetCamera({{"Format", "RGB"}, {"BitsPerPixel", "24"}});
  EXPECT_EQ(Summary(Grab()), "OK RGBx888Packed 640x480");

  SetCamera({{"Format", "Mono"}, {"BitsPerPixel", "10"}});
  Set("Camera/PixelFormat", "Mono8");
  Board().RecordCalls({"SetPixelDepthReduction"});
  EXPECT_EQ(Summary(Grab()), "OK Mono8 640x480");
  // The camera still sends 10 bits; the board is told once to reduce them to the 8 of the chosen
  // format.
  EXPECT_THAT(Board().TakeCalls(), ElementsAre("SetPixelDepthReduction(8)"));
}

TEST_F(CameraLink, TapsAreSortedIntoImageOrderButAllowNoUserArea) {
  // The two taps send a line from both ends.
  Board().SetPicture(
      board::PaintPicture(8, 1, 8, [](int x, int) { return x % 2 ? 7 - x / 2 : x / 2; }));
  SetCamera({{"ActiveVideoAoi/W", "8"},
             {"ActiveVideoAoi/H", "6"},
             {"PixelsPerCycle", "2"},
             {"TapsXGeometry", "2XE"}});
  {
    const host::Frame frame = Grab();
    // The painted line is 0 7 1 6 2 5 3 4, the two ends taking turns. Once sorted it runs from 0
    // to 7, so each sample equals its x.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(SampleAt(frame, x, 5), x);
  }
  SetCamera({{"TapsXGeometry", "1X"}});  // with "1Y2": the board stores 16 x 3
  // The 16 x 3 samples stored are the same 48 that make up 8 x 6, and the frame must show the
  // camera's size, not the stored one.
  EXPECT_EQ(Summary(Grab()), "OK Mono8 8x6");

  Set("Camera/AoiMode", "User");
  // With 1X and 1Y2 the request itself is refused, before there is a frame; with 1X2, below, the
  // same user area is accepted.
  EXPECT_EQ(CodeOf([&] { Device().Request(); }), kErrCameraDescriptionInvalid);
  SetCamera({{"TapsXGeometry", "1X2"}});
  EXPECT_TRUE(Grab().IsOk());
}

TEST_F(CameraLink, EveryGeometrySurvivesExportImportAndStoredSettings) {
  Camera("Copy").Run("Cam");
  description_ = "Cam";
  const std::vector<std::array<const char*, 4>> states = {
      {"12", "2", "2XE", "1Y"},  {"16", "1", "1X", "1Y"}, {"8", "2", "1X", "2YE"},
      {"10", "4", "1X2", "1Y2"}, {"8", "4", "4X", "1Y"},  {"8", "8", "4X2E", "1Y"}};
  // Enters a state from any other by way of one tap, then depth, taps and geometries. It returns
  // what the driver reports, which the later checks compare with.
  const auto enter = [&](const std::array<const char*, 4>& state) {
    SetCamera({{"PixelsPerCycle", "1"},
               {"BitsPerPixel", state[0]},
               {"PixelsPerCycle", state[1]},
               {"TapsXGeometry", state[2]},
               {"TapsYGeometry", state[3]}});
    return Taps();
  };
  // Each state is restored over every state, itself included. No fixed order of depth and taps
  // would do: 16 bits and 4 taps exclude each other, so depth first fails from 8 x 4 to 16 x 1,
  // and taps first fails on the way back.
  for (const auto& stored : states) {
    const std::string expected = enter(stored);
    Camera("Export").Run();
    EXPECT_EQ(Taps(), expected) << "exported";
    for (const auto& other : states) {
      const std::string from = enter(other);
      Camera("Import").Run();
      EXPECT_EQ(Taps(), expected) << "imported over " << from;
    }
    // After this the values can only come from the exported file, as these settings were not
    // saved.
    Restart("OC0001");
    EXPECT_EQ(Taps(), expected) << "scanned";
  }
  for (const auto& stored : states) {
    const std::string expected = enter(stored);
    At("Methods/SaveSettingsToDefault").Run();
    for (const auto& other : states) {
      const std::string from = enter(other);
      At("Methods/LoadSettingsFromDefault").Run();
      EXPECT_EQ(Taps(), expected) << "loaded over " << from;
    }
  }
}

TEST_F(CameraLink, FileWithTapsButNoGeometryGetsThePlainOne) {
  Camera("Copy").Run("Old");
  description_ = "Old";
  Camera("Export").Run();
  const auto file = Home() / "documents/Dorskel/Qalvex acquire/CameraFiles/CameraLink_Old.xml";
  std::string text = (std::stringstream() << std::ifstream(file).rdbuf()).str();
  // The search starts at the entry's name so that an earlier ">1<" is left alone. If either text
  // is missing, replace() throws std::out_of_range, so the test cannot go on with an unchanged
  // file.
  text.replace(text.find(">1<", text.find("PixelsPerCycle")), 3, ">4<");
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the restart scans it.
  std::ofstream(file) << text;

  Restart("OC0001");
  EXPECT_EQ(Taps(), "8 4 1X4 1Y");
}

TEST_F(CameraLink, StopEdgeEndsALineScanFrame) {
  SetCamera({{"BitsPerPixel", "12"}, {"ScanMode", "Line"}});
  Set({{"Camera/TriggerMode", "StartOnRisingStopOnFallingEdge"},
       {"Camera/ImageRequestTimeout_ms", "0"}});
  Device().Request();
  // The lines may only be scanned once the snap is queued. The request has no time limit, so lines
  // that came too early could leave NextFrame waiting.
  ASSERT_TRUE(Board().WaitForSnaps(1));
  Board().ScanLines(100);
  {
    const host::Frame frame = NextFrame();
    EXPECT_EQ(Summary(frame), "OK Mono12 248x100");
    EXPECT_EQ(frame["Info/LineCounter"].Get(), 100);
  }
  Device().Request();
  ASSERT_TRUE(Board().WaitForSnaps(1));
  Board().DriveEdge(SdkEdge::kRising);
  // This snap got a rising edge but no scanned lines, and its frame comes back incomplete with the
  // full 250 lines, not shortened like the first.
  EXPECT_EQ(Summary(NextFrame()), "Frame incomplete Mono12 248x250");
}

TEST_F(CameraLink, BaudRateIsSentAgainUntilTheBoardHasTakenIt) {
  constexpr char kCall[] = "CallFuncS(NGrab, GclSetSerialSettings, 38400, 0, 0, 0, 0, 0, 0)";
  // A first frame gets the calls of the initial setup out of the way before recording starts.
  Grab();
  Board().RecordCalls({"CallFuncS"});
  Board().FailNextCall("CallFuncS", -1);
  Set("Camera/SerialPortBaudRate", "38400");
  Grab();
  // The failed call is recorded too, so there are two: the one that failed and its repeat.
  EXPECT_THAT(Board().TakeCalls(), ElementsAre(kCall, kCall));
  Set("Camera/SerialPortBaudRate", "38400");
  Grab();
  // Setting the same rate sends it once more, but as the board takes it this time, nothing is
  // repeated.
  EXPECT_THAT(Board().TakeCalls(), ElementsAre(kCall));
}

TEST_F(CameraLink, PulseGeneratorTakesOverAControlLineOfBothConnectors) {
  const host::Component outputs = At("IOSubSystem/DigitalOutputs");
  outputs["CC1(J1)/Mode"].Set("SinglePulse");
  outputs["ControlMode"].Set("RTC");
  outputs["Output"].Set(2);
  // Output 2 stands for CC3 and hides it on both connectors. CC1 stays visible but can no longer
  // choose a pulse of its own.
  EXPECT_TRUE(outputs["CC3(J1)"].IsHidden() && outputs["CC3(J3)"].IsHidden());
  EXPECT_FALSE(outputs["CC1(J1)"].IsHidden());
  EXPECT_THAT(outputs["CC1(J1)/Mode"].ChoiceTexts(), ElementsAre("Manual"));

  outputs["Divider"].Set(3);
  outputs["Polarity"].Set("High");
  outputs["Width_pclk"].Set(2147483647);
  Board().RecordCalls({"SetRtcPulse", "SetRtcPolarity", "SetRtcDivider", "SetRtcOutput"});
  outputs["PulseStartEvent(LineScan)"].Set("FVAL RisingEdge");
  EXPECT_THAT(Board().TakeCalls(),
              ElementsAre("SetRtcPulse(9, 2147483647, 2147483648)", "SetRtcPolarity(1)",
                          "SetRtcDivider(3)", "SetRtcOutput(3)"));
  outputs["PulseStartEvent(LineScan)"].Set("Sync-In PassThroughInv");
  // For this event the divider of 3 and the High polarity set above are not passed on: the board
  // gets 1 and 0. The output stays at 3, which is the setting's 2 plus one.
  EXPECT_THAT(Board().TakeCalls(), ElementsAre("SetRtcPulse(5, 2147483647, 0)", "SetRtcPolarity(0)",
                                               "SetRtcDivider(1)", "SetRtcOutput(3)"));

  outputs["ControlMode"].Set("Software");
  // The mode was only out of reach, not lost: it is back once the generator lets go of the lines.
  EXPECT_EQ(outputs["CC1(J1)/Mode"].GetText(), "SinglePulse");
  At("Methods/SaveSettingsToDefault").Run();
  At("Methods/LoadSettingsFromDefault").Run();
  // Saving and loading in software mode may only switch the pulse off. Each() also holds for an
  // empty list, so no call at all would pass.
  EXPECT_THAT(Board().TakeCalls(), testing::Each("SetRtcPulse(0, 0, 0)"));
  EXPECT_THAT(VisibleIn("IOSubSystem/DigitalOutputs"),
              testing::AllOf(Contains("CC3(J1)"), Not(Contains("Output"))));
}

TEST_F(CameraLink, TriggerOutputAndInputsHaveTheirOwnNumbers) {
  Open("PC0001");
  Board().RecordCalls({"SetOutput", "SetRtcOutput"});
  Set("IOSubSystem/DigitalOutputs/Trigger-Out(J8.2/J8.3)/State", "On");
  Set({{"IOSubSystem/DigitalOutputs/ControlMode", "RTC"},
       {"IOSubSystem/DigitalOutputs/Output", "4"}});
  // Turning RTC on sends the output in force, 0, as 1. Output 4 is sent as 9, not 5, so the
  // plus-one rule does not reach the trigger output.
  EXPECT_THAT(Board().TakeCalls(),
              ElementsAre("SetOutput(8, 1)", "SetRtcOutput(1)", "SetRtcOutput(9)"));

  // Only the lowest bit is set, which belongs to Sync-In.
  Board().SetInputs(1);
  EXPECT_EQ(Get("IOSubSystem/DigitalInputs/Sync-In(J8.6/J8.7)"), "On");
  EXPECT_EQ(Get("IOSubSystem/DigitalInputs/Trigger-In(J8.4/J8.5)"), "Off");
}

TEST_F(CameraLink, FrameStartIsAnEventWhileItIsEnabled) {
  const host::Component wait = At("EventSubSystem/EventWaitFor");
  Set("EventSubSystem/Settings/FrameStart/Mode", "Notify");
  Grab();
  EXPECT_EQ(wait.Call(30000, 4, 0, 0), 4);

  At("Methods/SaveSettingsToDefault").Run();
  Restart("OC0001");
  Grab();
  // The component is looked up anew because the one in `wait` was taken before the restart. The
  // event arrives without being enabled again, so the mode was stored.
  EXPECT_EQ(At("EventSubSystem/EventWaitFor").Call(30000, 4, 0, 0), 4);

  Open("OD0001");
  EXPECT_FALSE(Device().DriverData().Find("EventSubSystem"));
}

}  // namespace
}  // namespace qx::test
