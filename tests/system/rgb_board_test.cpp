/*
 * Checks how analog settings and camera descriptions reach two boards, and what frames come back.
 * A test opens a board by serial, describes a camera, changes settings and grabs; it then compares
 * the frame, the recorded board calls or the board's resulting settings. The output in use ties
 * much of this together, as it decides the channels in the image and the number of gain and offset
 * levels. Recording has to start before the action whose calls are compared.
 */
#include <atomic>
#include <latch>
#include <thread>

#include "system/analog_test.h"

namespace qx::test {
namespace {

using board::CallText;
using testing::ElementsAre;
using testing::FieldsAre;
using testing::IsEmpty;

// In these tests this board offers SVideo and up to four composite channels side by side, the
// other one no SVideo and at most three channels.
constexpr char kOkran[] = "OR0001";
constexpr char kPelor[] = "PR0001";
constexpr char kOutputUsed[] = "Connector/CameraOutputUsed";

class RgbBoard : public AnalogTest {
 protected:
  // Turns the error thrown by a refused grab into its code; a grab that succeeds gives kNoError.
  int CodeOfARequest() {
    return CodeOf([&] { Grab(); });
  }
};

// ElementsAre compares the whole sequence, so an extra, missing or reordered call among the
// recorded names fails the test. Calls with other names are not compared.
TEST_F(RgbBoard, ProgramsEverythingOnceAndThenOnlyChanges) {
  Open(kOkran);
  Board().RecordCalls({"SetCameraTaps", "SetPixelClockEdge", "SetScanRate", "SetLineFrequency",
                       "SelectVideoChannel", "SetSyncSource", "SetGain", "SetOffset",
                       "SetTriggerMode", "SetOutputFormat", "SetVideoControl"});
  EXPECT_THAT(CallsOfAFrame(),
              ElementsAre("SetCameraTaps(1)", "SetPixelClockEdge(0)", "SetScanRate(14.75)",
                          "SetLineFrequency(15625)", "SelectVideoChannel(1)", "SetSyncSource(0)",
                          "SetGain(1, 2048)", CallText("SetOffset", 0x8001, 0), "SetTriggerMode(0)",
                          "SetCameraTaps(1)", "SetScanRate(14.75)", "SetOutputFormat(0)",
                          "SetVideoControl(18, 128)", "SetVideoControl(20, 64)",
                          "SetVideoControl(17, 0)", "SetVideoControl(21, 71)"));
  // Nothing was set since the last frame, so none of the recorded functions may be called again.
  EXPECT_THAT(CallsOfAFrame(), IsEmpty());

  // The setting counts channels from 0 and the board from 1, so 7 becomes 8. Only the selection
  // and the gain of the new channel are sent.
  Set("Connector/VideoChannel", "7");
  EXPECT_THAT(CallsOfAFrame(), ElementsAre("SelectVideoChannel(8)", "SetGain(8, 2048)"));
  Set({{"Camera/Luminance_pc", "50"},
       {"Camera/Saturation_pc", "100"},
       {"Camera/Hue_pc", "-50"},
       {"Camera/Contrast_pc", "-50"}});
  // The four controls go out together: 17 is sent again although its value is still 0.
  EXPECT_THAT(CallsOfAFrame(), ElementsAre("SetVideoControl(18, 191)", "SetVideoControl(20, 255)",
                                           "SetVideoControl(17, 0)", "SetVideoControl(21, 36)"));
}

TEST_F(RgbBoard, SeveralChannelsLieSideBySideAndAreAlwaysGrey) {
  Open(kOkran);
  for (int input = 1; input <= 3; ++input) {
    // Every input shows one flat grey, 10, 20 or 30, so a sample tells which channel it came from.
    Board().SetPicture(board::PaintPicture(2, 2, 8, [=](int, int) { return 10 * input; }), input);
  }
  // Only the third channel is amplified: 6.25 dB is a factor of about 2.053, which makes 61 of its
  // 30.
  Set({{kOutputUsed, "3xComposite"}, {"Camera/Gain_dB", "0;0;6.25"}});
  EXPECT_EQ(Get("Connector/PinDescription"), "V1/2/3(J9.2/J9.3/J9.4)");
  {
    const host::Frame frame = Grab();
    EXPECT_EQ(Summary(frame), "OK Mono8 2304x576");
    EXPECT_EQ(frame["Info/CameraOutputUsed"].GetText(), "3xComposite");
    // Each channel is 768 wide, 2304 in all: column 767 is the last of the first channel, 768 the
    // first of the second and 2303 the last of the third.
    EXPECT_EQ(SampleAt(frame, 767, 575), 10);
    EXPECT_EQ(SampleAt(frame, 768, 0), 20);
    EXPECT_EQ(SampleAt(frame, 2303, 575), 61);
    EXPECT_EQ(Board().Settings().syncSource, 1);
  }
  // With ITU-601 a channel is 720 wide, so two give 1440 and four 2880. Neither the colour
  // standard nor the RGB pixel format set below makes the frame anything but Mono8.
  Describe(kStandard, {{"VideoStandard", "PAL B,G,H"}, {"ScanStandard", "ITU-601"}});
  Set(kOutputUsed, "2xComposite");
  EXPECT_EQ(Summary(Grab()), "OK Mono8 1440x576");
  Set({{kOutputUsed, "4xComposite"}, {"Camera/PixelFormat", "RGB888Packed"}});
  EXPECT_EQ(Summary(Grab()), "OK Mono8 2880x576");
}

TEST_F(RgbBoard, EachColourOrChannelHasItsOwnLevels) {
  Open(kPelor);
  Board().RecordCalls({"SetGain", "SetOffset"});
  Describe(kStandard, {{"VideoOutput", "RGB;Composite"}});
  Set({{"Connector/VideoChannel", "1"},
       {"Camera/Gain_dB", "6;0;-5"},
       {"Camera/Offset_mV", "1;2;-625"}});
  // Gain is 2048 times 10^(dB/20), cut to an integer: 6 dB gives 4086, 0 dB 2048 and -5 dB 1151.
  // The offset -625 appears as 16 bits, 0xFD8F. In the first argument 0x100, 0x200 and 0x400 tell
  // the colours apart, the low digit is channel 2 (setting 1), and offsets add 0x8000.
  EXPECT_THAT(CallsOfAFrame(),
              ElementsAre(CallText("SetGain", 0x102, 4086), CallText("SetGain", 0x202, 2048),
                          CallText("SetGain", 0x402, 1151), CallText("SetOffset", 0x8102, 1),
                          CallText("SetOffset", 0x8202, 2), CallText("SetOffset", 0x8402, 0xFD8F)));
  // The same values now belong to other amplifiers.
  Set(kOutputUsed, "3xComposite");
  // The three inputs follow on from the chosen channel, 2, 3 and 4, and the colour bits are gone.
  EXPECT_THAT(CallsOfAFrame(),
              ElementsAre("SetGain(2, 4086)", "SetGain(3, 2048)", "SetGain(4, 1151)",
                          CallText("SetOffset", 0x8002, 1), CallText("SetOffset", 0x8003, 2),
                          CallText("SetOffset", 0x8004, 0xFD8F)));
}

TEST_F(RgbBoard, ConnectorOffersWhatBothCameraAndBoardHave) {
  const struct {
    const char *serial, *videoOutput;
    std::vector<std::string> choices;
    const char* lastPin;
    // Gain and offset have one level for each colour of RGB, and a single one for one composite or
    // SVideo signal.
    int levels;
  } cases[] = {
      {kOkran,
       "Composite",
       {"Auto", "Composite", "2xComposite", "3xComposite", "4xComposite"},
       "V8(J11.5)",
       1},
      {kOkran, "SVideo;RGB", {"Auto", "SVideo", "RGB"}, "Y4/C4(J11.4/J11.5)", 1},
      {kOkran, "RGB", {"Auto", "RGB"}, "RGB(J11.2/J11.3/J11.4)", 3},
      {kOkran, "Undefined", {"Auto"}, "V8(J11.5)", 1},
      {kPelor, "Composite", {"Auto", "Composite", "2xComposite", "3xComposite"}, "V7(J11.4)", 1},
      {kPelor, "SVideo", {"Auto", "Composite"}, "V7(J11.4)", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.serial) + " " + c.videoOutput);
    Open(c.serial);
    Describe(kStandard, {{"VideoOutput", c.videoOutput}});
    EXPECT_EQ(At(kOutputUsed).ChoiceTexts(), c.choices);
    // The highest channel depends on the output in use, so the pin shows what was picked without a
    // choice: for "SVideo;RGB" it is the SVideo pair Y4/C4.
    At("Connector/VideoChannel").Set(At("Connector/VideoChannel").Get(kMaxValue));
    EXPECT_EQ(Get("Connector/PinDescription"), c.lastPin);
    EXPECT_EQ(At("Camera/Gain_dB").Count(), c.levels);
    EXPECT_EQ(At("Camera/Offset_mV").Count(), c.levels);
  }
}

// The connector's handler sets the number of levels only after the output has changed.
TEST_F(RgbBoard, RequestsAreTakenWhileAnotherThreadSwitchesTheOutput) {
  Open(kOkran);
  Set({{"Camera/AoiMode", "User"}, {"Camera/Aoi/W", "64"}, {"Camera/Aoi/H", "8"}});
  std::atomic<bool> grabbing = true;
  // Counts one switch to each output, so that the grabbing starts only after both have been in
  // use. The thread counts down in its first two turns only, as a latch must not go below zero.
  std::latch switching(2);
  // Declared after the flag and the latch, so it is joined before they are destroyed.
  std::jthread switcher([&] {
    for (int turn = 0; grabbing; ++turn) {
      Set(kOutputUsed, turn % 2 == 0 ? "3xComposite" : "Composite");
      if (turn < 2) switching.count_down();
    }
  });
  switching.wait();
  for (int i = 0; i < 60; ++i) {
    // Stays empty when the grab fails. The matcher below accepts that, so a failed request is
    // reported once, by its code. Otherwise the width is 64 for one channel or 3 * 64 = 192 for
    // three.
    std::string summary;
    EXPECT_EQ(CodeOf([&] { summary = Summary(Grab()); }), kNoError) << "request " << i;
    EXPECT_THAT(summary, testing::AnyOf("", "OK Mono8 64x8", "OK Mono8 192x8"));
  }
  // Without this the thread would never leave its loop, and its destructor would wait forever.
  grabbing = false;
}

TEST_F(RgbBoard, ChoiceOfOutputLastsAsLongAsTheCameraHasIt) {
  Open(kOkran);
  // Derived has no choice of its own, so it must show the output set later in Base, and its gain
  // must grow to four levels with it.
  At("Methods/CreateSetting").Run("Derived", "Base");
  Set(kOutputUsed, "2xComposite");
  Describe(kNonStandard);
  EXPECT_EQ(Get(kOutputUsed), "2xComposite");
  Set(kOutputUsed, "4xComposite");
  EXPECT_EQ(At("ImagingSubsystem/Setting/Derived")[kOutputUsed].GetText(), "4xComposite");
  EXPECT_EQ(At("ImagingSubsystem/Setting/Derived/Camera/Gain_dB").Count(), 4);

  Describe(kNonStandard, {{"VideoOutput", "RGB"}});
  EXPECT_EQ(Get(kOutputUsed), "Auto");
  // The choice was dropped when the camera lost its composite output; getting that back does not
  // restore it.
  Describe(kNonStandard, {{"VideoOutput", "Composite"}});
  EXPECT_EQ(Get(kOutputUsed), "Auto");
}

TEST_F(RgbBoard, StoredSettingsKeepTheirLevelsAndSyncOutputs) {
  Open(kOkran);
  Describe(kNonStandard);
  Set({{kOutputUsed, "3xComposite"},
       {"Camera/Offset_mV", "1;2;3"},
       {"IOSubSystem/SyncOutputs/Mode", "Interlaced"}});
  At("Methods/SaveSettingsToDefault").Run();
  Restart(kOkran);
  // Three offsets need an output with three levels, so this also shows that 3xComposite came back
  // with them.
  EXPECT_EQ(Get("Camera/Offset_mV"), "1;2;3");
  EXPECT_EQ(Summary(Grab()), "OK Mono8 2304x576");
  EXPECT_THAT(Board().Settings().syncTiming, ElementsAre(0, 0, 1000, 625, 0, 0, 100, 312));
}

TEST_F(RgbBoard, VideoFormatAndSyncSourceFollowTheCamera) {
  Open(kPelor);
  const struct {
    const char *description, *output, *standardOrSync;
    int code, syncSource;
    const char* frame;
  } cases[] = {
      {kStandard, "Composite", "RS170", 2, 0, "OK Mono8 640x480"},
      {kStandard, "Composite", "PAL B,G,H", 3, 0, "OK RGBx888Packed 768x576"},
      {kStandard, "Composite", "NTSC M", 4, 0, "OK RGBx888Packed 640x480"},
      {kStandard, "SVideo", "NTSC M", 21, 0, "OK RGBx888Packed 640x480"},
      {kStandard, "SVideo", "CCIR", 6, 0, "OK RGBx888Packed 768x576"},
      {kStandard, "RGB", "CCIR", 10, 2, "OK RGBx888Packed 768x576"},
      {kNonStandard, "RGB", "B", 0x140A, 3, "OK RGBx888Packed 768x576"},
      {kNonStandard, "RGB", "Auto", 0x140A, 2, "OK RGBx888Packed 768x576"},
      {kNonStandard, "Composite", "Extern", 0x1401, 4, "OK Mono8 768x576"},
  };
  Describe(kNonStandard, {{"VDOutput", "FallingEdge"}});
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.output) + " " + c.standardOrSync);
    // The last text of a row is a video standard for standard cameras and a sync output for the
    // others.
    const char* entry = c.description == kStandard ? "VideoStandard" : "SyncOutput";
    Describe(c.description, {{"VideoOutput", c.output}, {entry, c.standardOrSync}});
    EXPECT_EQ(Summary(Grab()), c.frame);
    EXPECT_EQ(Board().Settings().cameraCode, c.code);
    EXPECT_EQ(Board().Settings().syncSource, c.syncSource);
  }
}

TEST_F(RgbBoard, OnlyTheOkranDecodesColourAndOnlyAtOneRate) {
  const auto origin = [&] {
    const host::Frame frame = Grab();
    return std::tuple{frame["Image/OffsetX"].Get(), frame["Image/OffsetY"].Get(),
                      Board().Settings().lineFrequencyHz};
  };
  // Hue and gain are never shown together here: hue belongs to decoded colour, gain to the other
  // signals.
  const auto shown = [&] {
    return std::pair{!At("Camera/Hue_pc").IsHidden(), !At("Camera/Gain_dB").IsHidden()};
  };
  Open(kPelor);
  Describe(kStandard, {{"VideoStandard", "PAL B,G,H"}});
  EXPECT_THAT(origin(), FieldsAre(154, 38, 15625));
  EXPECT_THAT(shown(), FieldsAre(false, true));

  Open(kOkran);
  Describe(kStandard, {{"VideoStandard", "PAL B,G,H"}});
  // The same camera that the other board takes is refused here until its scan standard is ITU-601.
  EXPECT_EQ(CodeOfARequest(), kErrCameraDescriptionInvalid);
  Describe(kStandard, {{"ScanStandard", "ITU-601"}});
  EXPECT_THAT(origin(), FieldsAre(132 + 10, 38, 0));
  EXPECT_THAT(shown(), FieldsAre(true, false));
  Describe(kStandard, {{"VideoStandard", "NTSC M"}});
  EXPECT_THAT(origin(), FieldsAre(122 + 14, 28 + 2, 0));
  EXPECT_EQ(Board().Settings().clamp, Span(108 + 14, 6));

  // 13500 kHz, the sampling rate of ITU-601, is the one that colour decoding accepts; 14000 is
  // refused.
  Set({{"Camera/ScanRateMode", "User"}, {"Camera/ScanRate_kHz", "14000"}});
  EXPECT_EQ(CodeOfARequest(), kErrCameraDescriptionInvalid);
  Set("Camera/ScanRate_kHz", "13500");
  EXPECT_EQ(CodeOfARequest(), kNoError);

  Describe(kStandard, {{"VideoStandard", "RS170"}});
  // RS170 carries no colour, so the additions to the origin disappear, the line frequency is set
  // again and gain replaces hue.
  EXPECT_THAT(origin(), FieldsAre(122, 28, 15732));
  EXPECT_THAT(shown(), FieldsAre(false, true));
}

TEST_F(RgbBoard, TransfersWhatTheStepsPrefer) {
  Open(kPelor);
  Describe(kStandard, {{"VideoOutput", "RGB"}});
  const std::pair<const char*, SdkOutputFormat> cases[] = {
      {"Mono8", SdkOutputFormat::kGrey8},
      {"RGB888Packed", SdkOutputFormat::kBgr},
      {"YUV422_UYVYPacked", SdkOutputFormat::kUyvy},
      {"Raw", SdkOutputFormat::kBgrx},
  };
  for (const auto& [destination, expected] : cases) {
    Set("ImageDestination/PixelFormat", destination);
    EXPECT_EQ(SettingsOfAFrame().outputFormat, expected) << destination;
  }
}

TEST_F(RgbBoard, SyncOutputsCanInterlace) {
  Open(kOkran);
  const host::Component sync = At("IOSubSystem/SyncOutputs");
  const host::Component vdLowPart = sync["VD-OUT(J9.24/J11.24)/LowPart_pc"];
  Board().RecordCalls({"voSetTiming", "voSetPixelClock", "SetPropS", "CallFuncS"});
  // The outputs are programmed as soon as the mode is set, without a grab. The pixel clock is 1000
  // clocks a line times 15625 lines a second.
  sync["Mode"].SetText("NonInterlaced");
  EXPECT_THAT(Board().TakeCalls(),
              ElementsAre("voSetTiming(0, 0, 1000, 312, 0, 0, 100, 281)",
                          "voSetPixelClock(15625000, 0, 0)", "SetPropS(NGrab, GrSyncOutMode, 0)",
                          "CallFuncS(NGrab, Update, 0, 0, 0, 0, 0, 0, 0)"));
  EXPECT_FALSE(vdLowPart.IsHidden());

  sync["Mode"].SetText("Interlaced");
  sync["HD-OUT(J9.26/J11.26)/Frequency_Hz"].Set(15734.26);
  board::BoardSettings board = Board().Settings();
  // The last value is half the number of lines, rounded down: 629 gives 314. The clock below is
  // 1000 * 15734, without the fraction of the frequency.
  EXPECT_THAT(board.syncTiming, ElementsAre(0, 0, 1000, 629, 0, 0, 100, 314));
  EXPECT_EQ(board.syncPixelClockHz, 15734000);
  EXPECT_EQ(board.nodeProperties["GrSyncOutMode"], "1");
  EXPECT_TRUE(vdLowPart.IsHidden());

  // Discards the calls made by the interlaced steps, so that only those of switching off are
  // compared.
  Board().TakeCalls();
  sync["Mode"].SetText("Off");
  EXPECT_THAT(Board().TakeCalls(), ElementsAre("voSetTiming(0, 0, 0, 0, 0, 0, 0, 0)"));
  EXPECT_THAT(VisibleIn("IOSubSystem/SyncOutputs"), ElementsAre("Mode"));
}

}  // namespace
}  // namespace qx::test
