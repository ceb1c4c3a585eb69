/*
 * Checks two models of an analogue grey-scale board: the windows and timing they are given, their
 * video formats, transfer formats and sync outputs. Each test opens the model it needs, describes
 * a camera or sets properties, and grabs a frame where the capture has to be programmed. It then
 * compares the frame with the board's resulting settings, or the recorded calls with the expected
 * ones. Settings carry over from step to step within a test, so the order of the steps counts.
 */
#include <climits>

#include "system/analog_test.h"

namespace qx::test {
namespace {

using board::CallText;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr char kOkran[] = "OG0001";
constexpr char kPelor[] = "OG0002";
// On the OG0002 this call has to follow the property changes of the sync outputs.
constexpr char kUpdate[] = "CallFuncS(NGrab, Update, 0, 0, 0, 0, 0, 0, 0)";

using GreyBoard = AnalogTest;

TEST_F(GreyBoard, CapturesTheActiveVideoAheadByTheModelsDelay) {
  for (const auto& [serial, x] : {std::pair{kOkran, 153}, {kPelor, 150}}) {
    Open(serial);
    Board().SetPicture(board::PaintPicture(32, 32, 10, [](int x, int y) { return 32 * y + x; }));
    const host::Frame frame = Grab();
    EXPECT_EQ(Summary(frame), "OK Mono10 768x576");
    EXPECT_EQ(frame["Image/OffsetX"].Get(), x);
    EXPECT_EQ(SampleAt(frame, 0, 1), 32 * (39 % 32) + x % 32);
    EXPECT_EQ(Board().Settings().fieldGate, Span(x - 155 + 314, 314));
    EXPECT_EQ(Board().Settings().clamp, Span(x - 155 + 118, 7));
  }
}

TEST_F(GreyBoard, ModelsDifferInLimitsAndPins) {
  const auto limits = [&] {
    // The channel is chosen first because the pin description read below belongs to the chosen
    // channel.
    Set("Connector/VideoChannel", "3");
    return std::tuple{At("Camera/ScanRate_kHz").Get(kMaxValue),
                      At("Camera/Offset_mV").Get(kMinValue), Get("Connector/PinDescription"),
                      At("Connector/VideoChannel").Get(kMaxValue)};
  };
  Open(kOkran);
  EXPECT_THAT(limits(), testing::FieldsAre(40000, -300, "V4(J11.5)", 3));
  EXPECT_THAT(At("Camera/ScanClock").ChoiceTexts(), ElementsAre("Auto", "Digital", "Analogue"));
  EXPECT_THAT(
      VisibleIn("Camera"),
      ElementsAre("Type", "AoiMode", "PixelFormat", "ImageRequestTimeout_ms", "Gain_dB",
                  "Offset_mV", "TriggerMode", "InterlacedMode", "ScanClock", "ScanRateMode"));
  Open(kPelor);
  EXPECT_THAT(limits(), testing::FieldsAre(29000, -255, "V4(J1.5)", 3));
  EXPECT_THAT(At("Camera/ScanClock").ChoiceTexts(), ElementsAre("Auto", "Digital"));
}

TEST_F(GreyBoard, CapturesWholeFramesOrOneField) {
  Open(kOkran);
  const auto fields = [&] {
    // The grab must come before the settings are read, since they are compared as this frame left
    // them.
    const std::string summary = Summary(Grab());
    const board::BoardSettings board = Board().Settings();
    return std::tuple{summary, board.grab.fieldCount, board.grab.startField, board.captureLines};
  };
  using testing::FieldsAre;
  Describe(kStandard, {{"VideoStandard", "RS170"}, {"StartField", "Odd"}});
  EXPECT_THAT(fields(), FieldsAre("OK Mono10 640x480", 2, kSdkOddField, Span(14, 240)));
  EXPECT_EQ(Board().Settings().lineFrequencyHz, 15732);
  // One field has half the frame's lines, 240 of 480, while the lines captured per field stay the
  // same.
  Set("Camera/InterlacedMode", "Off");
  EXPECT_THAT(fields(), FieldsAre("OK Mono10 640x240", 1, kSdkOddField, Span(14, 240)));
  Set("Camera/AcquisitionField", "Even");
  EXPECT_THAT(fields(), FieldsAre("OK Mono10 640x240", 1, kSdkEvenField, Span(14, 240)));

  // The interlaced mode is still off and the field still Even from above, so the description's Odd
  // start field does not decide. Of 101 lines one field gets 50.
  Describe(kNonStandard, {{"ActiveVideoAoi/H", "101"}, {"StartField", "Odd"}});
  EXPECT_THAT(fields(), FieldsAre("OK Mono10 768x50", 1, kSdkEvenField, Span(19, 50)));
  // Without interlacing the whole 101 lines come in one field. The first line is then counted in
  // the frame, 38, and not in the field, 19.
  Describe(kNonStandard, {{"InterlacedType", "None"}});
  EXPECT_THAT(fields(), FieldsAre("OK Mono10 768x101", 1, kSdkAnyField, Span(38, 101)));
}

TEST_F(GreyBoard, UserScanRateStretchesTheLineBeforeTheUserAreaIsCut) {
  Open(kOkran);
  Set({{"Camera/ScanRateMode", "User"}, {"Camera/ScanRate_kHz", "29500"}});
  // 29.5 MHz is twice the standard 14.75, so everything counted in columns doubles: 155 to 310,
  // 768 to 1536, 314 to 628, and the clamp from 118 and 7 to 236 and 14. The model's delay of 2
  // columns is taken off afterwards and does not double, and the lines stay as they were.
  const board::BoardSettings board = SettingsOfAFrame();
  EXPECT_EQ(board.scanRateMhz, 29.5);
  EXPECT_EQ(board.captureColumns, Span(310 - 2, 1536));
  EXPECT_EQ(board.captureLines, Span(19, 288));
  EXPECT_EQ(board.fieldGate, Span(628 - 2, 628));
  EXPECT_EQ(board.clamp, Span(236 - 2, 14));

  // The user area is counted in stretched columns: its X of 10 is added to 310 as it is. The width
  // of 721 comes out as 720.
  Set({{"Camera/AoiMode", "User"}, {"Camera/Aoi/X", "10"}, {"Camera/Aoi/W", "721"}});
  EXPECT_EQ(SettingsOfAFrame().captureColumns, Span(310 + 10 - 2, 720));

  // Doubled, these values would be -4000000000 and 4000000000, beyond the range of an int. They
  // must stop at its ends, and taking off the delay must not wrap the start around.
  Describe(kNonStandard, {{"FieldGateMode", "User"},
                          {"FieldGateStart", "-2000000000"},
                          {"FieldGateWidth", "2000000000"}});
  EXPECT_EQ(SettingsOfAFrame().fieldGate, Span(INT_MIN, INT_MAX));
}

TEST_F(GreyBoard, ProgramsEverythingOnceAndThenOnlyChanges) {
  Open(kPelor);
  Board().RecordCalls({"SetCameraTaps", "SetPixelClockEdge", "SetScanRate", "SetLineFrequency",
                       "SetTriggerMode", "SelectVideoChannel", "SetGain", "SetOffset",
                       "SetOutputFormat"});
  EXPECT_THAT(
      CallsOfAFrame(),
      ElementsAre("SetCameraTaps(1)", "SetPixelClockEdge(0)", "SetScanRate(14.75)",
                  "SetLineFrequency(15625)", "SetTriggerMode(0)", "SelectVideoChannel(1)",
                  "SetGain(1, 2048)", CallText("SetOffset", 0x8001, 0), "SetOutputFormat(18)"));
  EXPECT_THAT(CallsOfAFrame(), IsEmpty());

  // The board counts channels from 1, so channel 2 is its 3. Gain and offset are not sent again
  // for the new channel while their values stay the same.
  Set("Connector/VideoChannel", "2");
  EXPECT_THAT(CallsOfAFrame(), ElementsAre("SelectVideoChannel(3)"));
  // 6 dB is a factor of 1.9953, and 2048 times that is 4086. The offset is sent in eighths: -255 *
  // 8 = -2040, which is 0xF808 in 16 bits.
  Set({{"Camera/Gain_dB", "6"}, {"Camera/Offset_mV", "-255"}});
  EXPECT_THAT(CallsOfAFrame(),
              ElementsAre("SetGain(3, 4086)", CallText("SetOffset", 0x8003, 0xF808)));
  // The exact comparison demands the gain as it was set; calculated back from 4086 it would fall
  // slightly short of 6.
  EXPECT_EQ(At("Request/Info/Gain_dB").Get<double>(), 6.0);

  Describe(kNonStandard, {{"PixelClockOutput", "RisingEdge"}});
  EXPECT_THAT(CallsOfAFrame(), ElementsAre("SetPixelClockEdge(1)"));
  Set("Camera/ScanClock", "Digital");
  EXPECT_THAT(CallsOfAFrame(), ElementsAre("SetPixelClockEdge(0)", "SetLineFrequency(0)"));

  // A new video format wipes the timing.
  Describe(kNonStandard, {{"HDOutput", "RisingEdge"}});
  // Scan rate and line frequency have not changed, but they have to follow the new format because
  // it wiped them.
  EXPECT_THAT(CallsOfAFrame(), ElementsAre(CallText("SetCameraTaps", 0x2001), "SetScanRate(14.75)",
                                           "SetLineFrequency(0)"));
  Board().RecordCalls({"SetWindow"});
  Describe(kStandard);
  // The field gate starts at 314 - 5 = 309 and is 314 wide; 622 is its last column, not the one
  // after it.
  EXPECT_THAT(CallsOfAFrame(), Contains("SetWindow(0, 309, 622, 1, 8, 1)"));
  // The HD edge set above belongs to the non-standard description, so the standard camera is back
  // at the plain code.
  EXPECT_EQ(Board().Settings().cameraCode, 1);
}

TEST_F(GreyBoard, SyncEdgesGoIntoTheVideoFormat) {
  Open(kOkran);
  const char* const edges[] = {"No", "FallingEdge", "RisingEdge"};
  std::vector<int> codes;
  for (const char* vd : edges) {
    for (const char* hd : edges) {
      Describe(kNonStandard, {{"VDOutput", vd}, {"HDOutput", hd}});
      codes.push_back(SettingsOfAFrame().cameraCode);
    }
  }
  // VD changes in the outer loop and HD in the inner one, so each group of three codes shares its
  // VD edge.
  EXPECT_THAT(codes, ElementsAre(1, 0x2201, 0x2001, 0x1401, 0x101, 0x401, 0x1001, 0x201, 0x801));
}

TEST_F(GreyBoard, TransfersTenBitsOnlyWhereTheyAreKept) {
  Open(kOkran);
  const struct {
    const char *transfer, *destination;
    SdkOutputFormat expected;
  } cases[] = {
      {"Auto", "Raw", SdkOutputFormat::kGrey16},
      {"Auto", "Mono8", SdkOutputFormat::kGrey8},
      {"Auto", "Mono16", SdkOutputFormat::kGrey16},
      {"Auto", "RGBx888Packed", SdkOutputFormat::kGrey8},
      {"Mono10", "RGBx888Packed", SdkOutputFormat::kGrey16},
      {"Mono8", "Auto", SdkOutputFormat::kGrey8},
  };
  // Automatic transfer keeps ten bits only for destinations that can hold them, while an explicit
  // Mono10 or Mono8 is obeyed whatever the destination.
  for (const auto& c : cases) {
    Set({{"Camera/PixelFormat", c.transfer}, {"ImageDestination/PixelFormat", c.destination}});
    EXPECT_EQ(SettingsOfAFrame().outputFormat, c.expected) << c.transfer << ' ' << c.destination;
  }
}

TEST_F(GreyBoard, PoolBlocksHoldTheDefaultCaptureInEitherFormat) {
  for (const char* serial : {kOkran, kPelor}) {
    Open(serial);
    // The pool is chosen once, before the formats change, so its blocks have to serve the wide
    // format, the narrow one and the wide one again.
    Set("ImagingSubsystem/ImageMemoryManager/Mode", "UsePool");
    for (const auto& [transfer, frame] : {std::pair{"Auto", "OK Mono10 768x576"},
                                          {"Mono8", "OK Mono8 768x576"},
                                          {"Mono10", "OK Mono10 768x576"}}) {
      Set("Camera/PixelFormat", transfer);
      EXPECT_EQ(Summary(Grab()), frame) << serial << ' ' << transfer;
    }
  }
}

TEST_F(GreyBoard, OkranSyncOutputsCountTheLowLines) {
  Open(kOkran);
  const host::Component sync = At("IOSubSystem/SyncOutputs");
  EXPECT_THAT(VisibleIn("IOSubSystem/SyncOutputs"), ElementsAre("Mode"));
  Board().RecordCalls({"voSetTiming", "voSetPixelClock", "SetPropS", "CallFuncS"});
  sync["Mode"].SetText("NonInterlaced");
  // Of 312 lines, 31 are low, a tenth rounded down; the low part of 50 percent below makes it 156.
  // The clock of 15625000 over 1000 columns gives 15625 lines a second.
  EXPECT_THAT(Board().TakeCalls(), ElementsAre("voSetTiming(0, 0, 1000, 312, 0, 0, 100, 31)",
                                               "voSetPixelClock(15625000, 0, 0)"));
  EXPECT_THAT(VisibleIn("IOSubSystem/SyncOutputs"),
              ElementsAre("Mode", "VD-OUT(J11.24)", "HD-OUT(J11.26)"));
  sync["VD-OUT(J11.24)/LowPart_pc"].Set(50.0);
  EXPECT_THAT(Board().TakeCalls(), Contains("voSetTiming(0, 0, 1000, 312, 0, 0, 100, 156)"));
  sync["Mode"].SetText("Off");
  EXPECT_THAT(Board().TakeCalls(), ElementsAre("voSetTiming(0, 0, 0, 0, 0, 0, 0, 0)"));
}

TEST_F(GreyBoard, PelorSyncOutputsCountTheHighLinesAndHaveASwitch) {
  Open(kPelor);
  // The switch must be off from the moment the board is opened.
  EXPECT_EQ(Board().Settings().nodeProperties["GgSyncOutMode"], "0");
  Board().RecordCalls({"voSetTiming", "voSetPixelClock", "SetPropS", "CallFuncS"});
  Set("IOSubSystem/SyncOutputs/Mode", "NonInterlaced");
  // This model is given the high lines: nine tenths of 312 is 280.8, rounded down to 280.
  // Subtracting the other model's 31 low lines would give 281.
  EXPECT_THAT(Board().TakeCalls(),
              ElementsAre("voSetTiming(0, 0, 1000, 312, 0, 0, 100, 280)",
                          "voSetPixelClock(15625000, 0, 0)", "SetPropS(NGrab, GgHirGPOEnable, 0)",
                          "SetPropS(NGrab, GgSyncOutMode, 1)", kUpdate));
  Set("IOSubSystem/SyncOutputs/Mode", "Off");
  // Here the switch alone ends the signal, and the timing is not cleared as on the other model.
  EXPECT_THAT(Board().TakeCalls(), ElementsAre("SetPropS(NGrab, GgHirGPOEnable, 0)",
                                               "SetPropS(NGrab, GgSyncOutMode, 0)", kUpdate));
}

}  // namespace
}  // namespace qx::test
