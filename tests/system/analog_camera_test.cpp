/*
 * Checks how a camera description's timing entries follow from one another: the standard or the
 * scan rate and line frequency give the samples per line, and the active area and the clamp and
 * field gate windows follow from those. The tests change entries through Describe, which applies
 * them in the order given, and read back the derived numbers. That order matters, because a change
 * of rate rescales an area that was set before it.
 */
#include <climits>

#include "system/analog_test.h"

namespace qx::test {
namespace {

using testing::ElementsAre;
using testing::IsSupersetOf;

class AnalogCamera : public AnalogTest {
 protected:
  void SetUp() override { Open("OG0001"); }

  std::vector<int> Numbers(const std::string& list, std::initializer_list<const char*> entries) {
    std::vector<int> numbers;
    for (const char* entry : entries) numbers.push_back(At(list)[entry].Get());
    return numbers;
  }
  std::vector<int> Area(const std::string& description) {
    return Numbers(description + "/ActiveVideoAoi", {"X", "Y", "W", "H"});
  }
  std::vector<int> Windows(const std::string& description) {
    return Numbers(description,
                   {"ClampStart", "ClampWidth_us", "FieldGateStart", "FieldGateWidth"});
  }
};

TEST_F(AnalogCamera, StandardsDecideTheWholeTiming) {
  const struct {
    const char *video, *scan;
    std::vector<int> rateAndInterlacing, area, windows;
  } cases[] = {
      {"CCIR", "Square", {14750, 1}, {155, 38, 768, 576}, {118, 7, 314, 314}},
      {"RS170", "ITU-601", {13500, 2}, {122, 28, 720, 480}, {108, 6, 286, 286}},
      {"NTSC M", "Square", {12270, 2}, {119, 28, 640, 480}, {98, 6, 259, 259}},
      {"PAL B,G,H", "ITU-601", {13500, 1}, {132, 38, 720, 576}, {108, 6, 288, 288}},
  };
  // The cases share one open system, so each must replace all that the case before it has derived.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.video);
    Describe(kStandard, {{"VideoStandard", c.video}, {"ScanStandard", c.scan}});
    EXPECT_EQ(Numbers(kStandard, {"ScanRate_kHz", "InterlacedType"}), c.rateAndInterlacing);
    EXPECT_EQ(Area(kStandard), c.area);
    EXPECT_EQ(Windows(kStandard), c.windows);
    // The entry stays the same for every standard, even where the windows do not follow from it:
    // 13500 kHz at 15625 Hz is 864 samples, a third of which is 288, yet RS170 expects 286.
    EXPECT_EQ(At(kStandard)["LineFrequency_Hz"].Get(), 15625);
  }
}

TEST_F(AnalogCamera, UserScanStandardFreesRateAndArea) {
  EXPECT_THAT(VisibleIn(kStandard),
              ElementsAre("Name", "VideoOutput", "VideoStandard", "ScanStandard", "StartField",
                          "Copy@is", "Export@i", "Import@i"));
  Describe(kStandard, {{"ScanStandard", "User"}, {"ScanRate_kHz", "13500"}});
  EXPECT_THAT(VisibleIn(kStandard), IsSupersetOf({"ScanRate_kHz", "ActiveVideoAoi"}));
  // The area is scaled with the samples per line, from 944 at 14750 kHz to 864 at 13500 kHz, and
  // rounded down: 155 * 864 / 944 gives 141, and 768 gives 702. The vertical numbers stay.
  EXPECT_THAT(Area(kStandard), ElementsAre(141, 38, 702, 576));
  Describe(kStandard, {{"ScanStandard", "Square"}});
  EXPECT_THAT(Area(kStandard), ElementsAre(155, 38, 768, 576));
}

TEST_F(AnalogCamera, NonStandardWindowsAreAutomaticUntilTheUserTakesOver) {
  EXPECT_THAT(VisibleIn(kNonStandard),
              ElementsAre("Name", "VideoOutput", "ScanRate_kHz", "ActiveVideoAoi",
                          "LineFrequency_Hz", "InterlacedType", "StartField", "VDOutput",
                          "HDOutput", "SyncOutput", "PixelClockOutput", "FieldGateMode",
                          "ClampMode", "Copy@is", "Export@i", "Import@i"));
  EXPECT_THAT(Windows(kNonStandard), ElementsAre(124, 7, 314, 314));

  Describe(kNonStandard, {{"ScanRate_kHz", "13500"}});
  EXPECT_THAT(Area(kNonStandard), ElementsAre(141, 38, 702, 576));
  EXPECT_THAT(Windows(kNonStandard), ElementsAre(112, 6, 288, 288));

  Describe(kNonStandard, {{"ClampMode", "User"},
                          {"FieldGateMode", "User"},
                          {"FieldGateWidth", "50"},
                          {"InterlacedType", "None"},
                          {"ScanRate_kHz", "14750"}});
  // The field gate became the user's while the rate was still 13500 kHz, so its start stays at
  // 288, a third of 864 samples, where the automatic mode would give 314 at the new rate. The
  // clamp start does follow the rate: 118 samples at 14750 kHz are 8 us.
  EXPECT_THAT(Windows(kNonStandard), ElementsAre(118, 7, 288, 50));
  EXPECT_THAT(VisibleIn(kNonStandard),
              IsSupersetOf({"FieldGateStart", "FieldGateWidth", "ClampStart_us"}));
  EXPECT_TRUE(At(kNonStandard)["StartField"].IsHidden());
}

TEST_F(AnalogCamera, AbsurdTimingLeavesTheAreaAloneOrSaturates) {
  const auto memory = [&] {
    return Numbers(kNonStandard, {"CurTotalPixels", "AOIOffset", "AOIWidth"});
  };
  // Less than one sample per line. The setting still follows its description.
  Describe(kNonStandard, {{"LineFrequency_Hz", "20000000"}, {"ActiveVideoAoi/H", "200"}});
  // 14750 kHz over 20 MHz is less than one sample, so the horizontal numbers and the remembered
  // 944 samples stay as they were, while the height that was set is taken.
  EXPECT_THAT(Area(kNonStandard), ElementsAre(155, 38, 768, 200));
  EXPECT_THAT(memory(), ElementsAre(944, 155, 768));
  EXPECT_EQ(At("Camera/Aoi/H").Get(kMaxValue), 200);

  // A rate in Hz beyond 32 bits: 4096 times the line.
  Describe(kNonStandard, {{"LineFrequency_Hz", "15625"}, {"ScanRate_kHz", "60416000"}});
  // 60416000 kHz over 15625 Hz is 3866624 samples, which is 944 * 4096.
  EXPECT_THAT(memory(), ElementsAre(944 * 4096, 155 * 4096, 768 * 4096));

  // A line of more samples than an int can count.
  Describe(kNonStandard, {{"LineFrequency_Hz", "1"}});
  EXPECT_THAT(memory(), ElementsAre(944 * 4096, 155 * 4096, 768 * 4096));
  // The line would have 60416000000 samples. The remembered numbers stay, but the gate start, a
  // third of that, is held at the largest int.
  EXPECT_EQ(At(kNonStandard)["FieldGateStart"].Get(), INT_MAX);
}

TEST_F(AnalogCamera, ExportedTimingComesBackUnscaled) {
  const std::string mine = "CameraDescriptions/NonStandard_Mine";
  At(kNonStandard)["Copy"].Run("Mine");
  // The area comes last, so that the two changes before it do not rescale it. 25000 kHz over 31250
  // Hz is 800 samples per line.
  Describe(mine, {{"ScanRate_kHz", "25000"},
                  {"LineFrequency_Hz", "31250"},
                  {"ActiveVideoAoi/X", "101"},
                  {"ActiveVideoAoi/W", "644"}});
  At(mine)["Export"].Run();
  EXPECT_THAT(Area(mine), ElementsAre(101, 38, 644, 576));

  Restart("OG0001");
  EXPECT_THAT(Area(mine), ElementsAre(101, 38, 644, 576));
  Describe(mine, {{"ScanRate_kHz", "12500"}});
  // Half the rate leaves 400 samples per line, so 101 becomes 50 and 644 becomes 322.
  EXPECT_THAT(Area(mine), ElementsAre(50, 38, 322, 576));
  At(mine)["Import"].Run();
  // An import that restored the rate and then scaled, or scaled after restoring the area, would
  // not give back exactly these numbers.
  EXPECT_THAT(Area(mine), ElementsAre(101, 38, 644, 576));
  EXPECT_EQ(Summary(Grab()), "OK Mono10 644x576");
}

}  // namespace
}  // namespace qx::test
