/*
 * Checks the gains of the colour step and their calibration while several requests are in flight.
 * Queue prepares requests that the camera holds back, and Finish lets the oldest one end and
 * returns its colour, so a test decides exactly what happens between preparing a frame and
 * receiving it. The flat field needs the gains 2, 1 and 4 for red, green and blue, and a balanced
 * frame is therefore 100 in each channel. The calibration is asked for through a property,
 * measured on a frame, and written back to the settings, where the tests read it.
 */
#include "fixtures/test_driver.h"
#include "imageproc/steps/bayer_step_test.h"

namespace qx::test {
namespace {

using testing::Each;
using testing::ElementsAre;

class BayerWhiteBalance : public BayerStepTest {
 protected:
  static constexpr Pixel kBalanced{100, 100, 100};

  void SetUp() override {
    Set(kDestination, "RGB888Packed");
    Driver().Camera().SetImage(Flat());
  }

  // User set 1 is in force unless a test chooses another, so what is written here acts without
  // setting WhiteBalance.
  void SetUser1(const std::string& name, const std::string& value) {
    Set("WhiteBalanceSettings-1/" + name, value);
  }
  void AskForCalibration() { Set("WhiteBalanceCalibration", "Calibrate Next Frame"); }
  std::string Result() { return Get("WhiteBalanceSettings-1/WBResult"); }

  // Red, green, blue.
  std::vector<double> Gains() {
    const auto read = [&](const char* name) {
      return Find("WhiteBalanceSettings-1").FindChild(name).ReadDouble();
    };
    return {read("RedGain"), read("GreenGain"), read("BlueGain")};
  }

  // Prepares requests and keeps them in the device.
  void Queue(int count, int control = 0) {
    // The camera has to hold before the first request is made, or a frame could end before the
    // test asks for it.
    Driver().Camera().Hold();
    for (int i = 0; i < count; ++i) ASSERT_GE(Driver().Single(control), 0);
  }

  // Ends the oldest of them, and returns its colour if it has one.
  Pixel Finish(TRequestResult result = TRequestResult::kOK) {
    Driver().Camera().Release(result);
    const int request = Driver().Wait();
    // The image is read before the request is unlocked, because after that its slot may be used
    // again. A lost frame yields zeros.
    const Pixel colour =
        result == TRequestResult::kOK ? ColourOf(Driver().ImageOf(request)) : Pixel{};
    Driver().Unlock(request);
    return colour;
  }

  // Keeps all four requests in flight for a while.
  std::vector<Pixel> Stream() {
    std::vector<Pixel> colours;
    Queue(4);
    for (int frame = 0; frame < 10; ++frame) {
      colours.push_back(Finish());
      // Four requests at the start and six more make the ten that are finished. Frames 0 to 3 are
      // prepared before any has ended; frame 4 is the first to be prepared after frame 0 is done.
      if (frame < 6) Queue(1);
    }
    Driver().Camera().Hold(false);
    return colours;
  }
};

TEST_F(BayerWhiteBalance, PresetsAndUserSetsGiveTheirGains) {
  const std::pair<const char*, Pixel> presets[] = {
      {"TungstenLamp", {7507, 2242, 1001}},    {"HalogenLamp", {6806, 2002, 1001}},
      {"FluorescentLamp", {2402, 1186, 1001}}, {"DayLight", {1786, 1146, 1001}},
      {"PhotoFlash", {1651, 1131, 1001}},      {"BlueSky", {1501, 1101, 1001}}};
  Set(kDestination, "Auto");
  for (const auto& [name, colour] : presets) {
    Set("WhiteBalance", name);
    // An input of 1001 shows the gains in thousandths, cut to whole numbers: 7.5 for blue gives
    // 7507. The 16 bits leave room for it.
    EXPECT_EQ(ColourOf(Process(Flat({1001, 1001, 1001}, ibpfMono16))), colour) << name;
  }

  Set("WhiteBalance", "User2");
  Set("WhiteBalanceSettings-2/RedGain", "3");
  Set("WhiteBalanceSettings-2/GreenGain", "0.5");
  Set("WhiteBalanceSettings-2/TotalGain", "2");
  Set("WhiteBalanceSettings-2/Offset", "-10");
  // The offset comes after both gains: red is 50 * 3 * 2 - 10 = 290, green 100 * 0.5 * 2 - 10 =
  // 90, and blue 25 * 2 - 10 = 40.
  EXPECT_EQ(ColourOf(Process(Flat(kField, ibpfMono10))), (Pixel{40, 90, 290}));
}

TEST_F(BayerWhiteBalance, EdgeSensingMultipliesTheMosaicAndSaturates) {
  Set("BayerConversionMode", "AdaptiveEdgeSensing");
  SetUser1("BlueGain", "8");
  SetUser1("TotalGain", "2");
  // Blue would be 25 * 8 * 2 = 400, which 8 bits cut to 255 and 12 bits can hold.
  EXPECT_EQ(ColourOf(Process(Flat())), (Pixel{255, 200, 100}));
  Set(kDestination, "Auto");
  EXPECT_EQ(ColourOf(Process(Flat(kField, ibpfMono12))), (Pixel{400, 200, 100}));
}

TEST_F(BayerWhiteBalance, CalibratingFrameAndAllLaterOnesGetTheMeasuredGains) {
  for (const int total : {1, 2}) {
    SetUser1("TotalGain", std::to_string(total));
    AskForCalibration();
    // The total gain is not part of the measurement: it scales the balanced colour to 200, while
    // the three measured gains stay the same. The frames already in flight need them as much as
    // the later ones.
    EXPECT_THAT(Stream(), Each(Pixel{100 * total, 100 * total, 100 * total}));
    EXPECT_THAT(Gains(), ElementsAre(2.0, 1.0, 4.0));
    EXPECT_EQ(Result(), "OK");
    EXPECT_EQ(Get("WhiteBalanceCalibration"), "Off");
  }
}

TEST_F(BayerWhiteBalance, CalibrationMeasuresTheChosenArea) {
  // Blue is 400 in the middle, 100 in the bottom right corner, and 200 in the rest.
  const TestImage scene = MosaicOf(ibpfMono12, 100, 80, bmpGB, [](int x, int y) {
    const bool middle = x >= 24 && x < 76 && y >= 14 && y < 66;
    return Pixel{middle ? 400 : x >= 90 && y >= 70 ? 100 : 200, 800, 400};
  });
  const auto blueGain = [&](const char* mode) {
    SetUser1("WBAoiMode", mode);
    AskForCalibration();
    Process(scene);
    return Gains()[2];
  };
  // The gain is the green of 800 divided by the mean blue. Within the middle that is 800 / 400;
  // over the full image the mean is about 266, which gives 3.0.
  EXPECT_EQ(blueGain("Centered"), 2.0);
  EXPECT_NEAR(blueGain("Full"), 3.0, 0.02);
  // An area beyond the image ends up in the bottom right corner, where blue is 100. Moved to the
  // origin it sees 200, and a width of 0 still gives a measurement.
  EXPECT_EQ(blueGain("UseAoi"), 8.0);  // it starts beyond the image
  for (const char* entry : {"WBAoi/X", "WBAoi/Y", "WBAoi/W"}) SetUser1(entry, "0");
  EXPECT_EQ(blueGain("UseAoi"), 4.0);
}

TEST_F(BayerWhiteBalance, RefusedGainsActOnlyOnTheFramesInFlight) {
  Driver().Camera().SetImage(Flat({5, 100, 50}));
  SetUser1("GreenGain", "1.5");
  AskForCalibration();
  const std::vector<Pixel> colours = Stream();
  // Blue would need a gain of 20, which is refused. Frame 3 was prepared before that was known and
  // is balanced all the same; frame 4 already has the gains reset to 1.0, including the 1.5 that
  // was set for green.
  EXPECT_EQ(colours[3], kBalanced);
  EXPECT_EQ(colours[4], (Pixel{5, 100, 50}));
  EXPECT_EQ(Result(), "Image too dark");
  EXPECT_THAT(Gains(), Each(1.0));
}

TEST_F(BayerWhiteBalance, ChangedGainsSurviveALostFrame) {
  SetUser1("RedGain", "2");
  Queue(2);
  Finish(TRequestResult::kTimeout);
  EXPECT_EQ(Finish(), (Pixel{25, 100, 100}));
}

TEST_F(BayerWhiteBalance, LostCalibrationEndsWhenItsSlotIsUsedAgainAndIsNotRepeated) {
  AskForCalibration();
  Queue(4);
  SetUser1("RedGain", "3");
  Finish(TRequestResult::kTimeout);
  Queue(1);
  // These three were prepared before the red gain changed. The frame after them has taken over the
  // lost one's slot: it shows red 50 * 3 = 150 and is not measured.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Finish(), kField);
  EXPECT_EQ(Finish(), (Pixel{25, 100, 150}));
  EXPECT_EQ(Result(), "Unknown");
}

TEST_F(BayerWhiteBalance, FailedOrDeletedCalibrationDoesNotFreezeTheGains) {
  AskForCalibration();
  Process(Flat(kField, ibpfMono8, 8, 1));
  SetUser1("RedGain", "3");
  EXPECT_EQ(ColourOf(Process(Flat())), (Pixel{25, 100, 150}));

  Set("System/RequestCount", "5");
  // This pins the calibration to the fifth request, which is then lost and removed by lowering the
  // count. The choice is withdrawn before the request goes, and the new red gain must still act.
  Driver().Control()["RequestToUse"].Set(4);
  AskForCalibration();
  Queue(1);
  Finish(TRequestResult::kTimeout);
  Driver().Control()["RequestToUse"].Set(-1);
  Set("System/RequestCount", "4");
  SetUser1("RedGain", "4");
  Queue(1);
  EXPECT_EQ(Finish(), (Pixel{25, 100, 200}));
}

TEST_F(BayerWhiteBalance, EarlierFrameDoesNotEndThePendingCalibration) {
  Queue(1);
  AskForCalibration();
  Queue(1);
  EXPECT_EQ(Finish(), kField);

  // Of another depth, too: its slot must not use the tables that the calibration leaves.
  Driver().Camera().SetImage(Flat({400, 1600, 800}, ibpfMono12));
  // In 8 bits this image is the same field, as 400 / 16 = 25, so it balances with the gains
  // measured on the other.
  Queue(1);
  EXPECT_EQ(Finish(), kBalanced);
  EXPECT_EQ(Finish(), kBalanced);
}

TEST_F(BayerWhiteBalance, NeitherAPresetNorTheLayoutQueryUsesUpTheCalibration) {
  AskForCalibration();
  QueryLayout(Flat());
  Set("WhiteBalance", "BlueSky");
  // The preset gives blue 25 * 1.5 = 37 and green 100 * 1.1 = 110. The calibration stays pending
  // until a user set is chosen again.
  EXPECT_EQ(ColourOf(Process(Flat())), (Pixel{37, 110, 50}));
  EXPECT_EQ(Get("WhiteBalanceCalibration"), "Calibrate Next Frame");

  Set("WhiteBalance", "User1");
  EXPECT_EQ(ColourOf(Process(Flat())), kBalanced);
}

TEST_F(BayerWhiteBalance, InheritedCalibrationIsServedInTheSettingThatAskedForIt) {
  const int derived = Driver().AddSetting("Derived");
  AskForCalibration();
  Queue(1, derived);
  EXPECT_EQ(Finish(), kBalanced);
  EXPECT_THAT(Gains(), ElementsAre(2.0, 1.0, 4.0));
  EXPECT_EQ(Get("WhiteBalanceCalibration"), "Off");
}

TEST_F(BayerWhiteBalance, FailedWriteBackIsReported) {
  AskForCalibration();
  // The value is raised before the minimum, so that it is never below it. The measured 4.0 then
  // lies under 5.0, as 1.0 does.
  Queue(1);
  // The measured gain is refused, and so is the 1.0 that is to replace it.
  Find("WhiteBalanceSettings-1/BlueGain").WriteDouble(6.0).WriteDouble(5.0, kMinValue);
  Driver().Camera().Release();
  EXPECT_NE(Driver().ResultOf(Driver().Wait()), "OK");
  EXPECT_EQ(Result(), "Unknown error");
}

}  // namespace
}  // namespace qx::test
