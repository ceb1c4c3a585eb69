/*
 * Drives the defective pixel step by its mode, its offset lists and its stored record, then checks
 * the published list and the mended frames. A calibration mode adds what it finds in one frame and
 * hands over to a replacing mode, while a reset empties the list. Edits, records and the device's
 * own pixels are merged on an update into one list in sensor coordinates, sorted by row and then
 * column, without duplicates.
 */
#include <thread>

#include "filters/correction/records/calibration_record.h"
#include "filters/correction/records/defective_pixel_record.h"
#include "imageproc/steps/correction/correction_test.h"

namespace qx::test {
namespace {

using testing::Each;

// 100 everywhere, but for the spots {x, y, value}.
TestImage Spotted(std::vector<std::array<int, 3>> spots,
                  TImageBufferPixelFormat format = ibpfMono8) {
  TestImage image = Flat(100, 64, 48, format);
  for (const auto [x, y, value] : spots) image.Set(x, y, 0, value);
  return image;
}

class DefectivePixels : public CorrectionTest {
 protected:
  host::Component Entry(const std::string& name, const std::string& setting = "Base") {
    return Driver().Setting(setting)["ImageProcessing/DefectivePixelsFilter/" + name];
  }
  void SetMode(const char* mode) { Entry("Mode").Set(mode); }
  std::string Mode() { return Entry("Mode").GetText(); }
  void Edit(const std::vector<int>& x, const std::vector<int>& y) {
    Entry("DefectivePixelOffsetX").SetAll(x);
    Entry("DefectivePixelOffsetY").SetAll(y);
  }
  // Such as "2: 30;31 / 20;20".
  std::string Published(const std::string& setting = "Base") {
    return Entry("DefectivePixelsFound", setting).GetText() + ": " +
           Entry("DefectivePixelOffsetX", setting).GetText() + " / " +
           Entry("DefectivePixelOffsetY", setting).GetText();
  }
  void LoadRecordOf(const std::vector<int>& values) {
    // The values are x and y in turn, and the header counts values, not pixels: {11, 5, 10, 5} is
    // two pixels and a count of 4.
    const DefectivePixelDataHeader header{12, static_cast<std::uint16_t>(values.size())};
    const std::vector<std::uint32_t> words = CBitAlign::Pack(values);
    Load("DefectiveFilterParameter", EncodeCalibrationRecord(JoinRecord(header, std::span(words))));
  }
};

TEST_F(DefectivePixels, CalibrationsTakeOneFrameEachAndAddUpInSensorCoordinates) {
  const TestImage image = With({{kAttrOffsetX, 100}, {kAttrOffsetY, 7}},
                               Spotted({{30, 20, 151}, {5, 40, 150}, {50, 2, 83}, {9, 2, 84}}));
  for (int pass = 0; pass < 2; ++pass) {
    SetMode("Calibrate leaky pixel");
    QueryLayout(image);
    EXPECT_EQ(Mode(), "Calibrate leaky pixel");
    EXPECT_EQ(Process(image).bytes, image.bytes);
    EXPECT_EQ(Mode(), "Replace 3x3 median");
    // 151 is over the limit and 150 is not. (30, 20) plus the offsets (100, 7) is (130, 27), which
    // the second pass finds again but does not add twice.
    EXPECT_EQ(Published(), "1: 130 / 27");
  }
  SetMode("Calibrate cold pixel");  // the limit is 99 x 85 / 100 = 84
  Process(image);
  EXPECT_EQ(Published(), "2: 150;130 / 9;27");
  // The two listed pixels are mended, and the two within the limits stay. In the check after this
  // one, (130, 27) would be column -1 of row 27, which in memory is the place of (63, 26), so that
  // spot must survive.
  EXPECT_EQ(Process(image).bytes, Spotted({{5, 40, 150}, {9, 2, 84}}).bytes);

  // In this area only one of them is left.
  EXPECT_EQ(Process(With({{kAttrOffsetX, 131}}, Spotted({{19, 9, 0}, {63, 26, 0}}))).bytes,
            Spotted({{63, 26, 0}}).bytes);
}

TEST_F(DefectivePixels, MosaicIsComparedAndMendedColourByColour) {
  Set("ColorProcessing", "Raw");
  const TestImage good =
      With({{kAttrBayerParity, bmpGB}}, TestImage::Mono(ibpfMono12, 16, 16, [](int x, int y) {
             return 500 + 1000 * (x % 2) + 2000 * (y % 2);
           }));
  TestImage image = good;
  // 3500 is right for this place. 2500 would suit the pixel beside it but is below 3500 x 75 / 100
  // = 2625, so only a comparison within the colour finds it.
  image.Set(5, 3, 0, 2500);
  Entry("ColdPixelDeviation_pc").Set(25);
  SetMode("Calibrate cold pixel");
  Process(image);
  EXPECT_EQ(Published(), "1: 5 / 3");
  EXPECT_EQ(TimesLogged("from 10x10 to 8x8 due to small input image size(16x16)!"), 1);
  EXPECT_EQ(Process(image).bytes, good.bytes);

  SetMode("Replace 3x1 average");
  image.Set(7, 3, 0, 3603);
  // The neighbours of the same colour are two columns away: (3500 + 3603) / 2 = 3551.
  EXPECT_EQ(Process(image).At(5, 3), 3551);
}

TEST_F(DefectivePixels, NeighboursAreReplacedInTheOrderOfTheList) {
  LoadRecordOf({11, 5, 10, 5});
  SetMode("Replace 3x1 average");
  // The list is sorted, so (10, 5) comes first though the record names it last: (100 + 200) / 2 =
  // 150. Then (150 + 100) / 2 = 125 already uses that new value.
  EXPECT_EQ(Process(Spotted({{10, 5, 0}, {11, 5, 200}})).bytes,
            Spotted({{10, 5, 150}, {11, 5, 125}}).bytes);
}

TEST_F(DefectivePixels, DetectionAndRecordsStopAtAFullList) {
  LoadRecordOf({1, 0, 4000, 4000});
  SetMode("Calibrate leaky pixel");
  // Each row has 128 pixels over the limit. Beside the record's (4000, 4000) there is room for
  // 1023 of them, the last in row 7 at column 2 x 126 + 1 = 253. The list is then full, or the (0,
  // 0) loaded next would become x[0].
  Process(TestImage::Mono(ibpfMono8, 256, 256, [](int x, int) { return x % 2 * 200; }));
  LoadRecordOf({0, 0});

  const std::vector<int> x = Entry("DefectivePixelOffsetX").GetAll();
  ASSERT_EQ(x.size(), 1024);
  EXPECT_EQ(std::tuple(x[0], x[1022], x[1023]), std::tuple(1, 253, 4000));
}

TEST_F(DefectivePixels, ResetEmptiesTheListAndLeavesAPairThatIsNoPixel) {
  Edit({3}, {4});
  Driver().UpdateAllFuncObjects();
  SetMode("Reset Calibration Data");
  EXPECT_EQ(Mode(), "Off");
  // One 0 is left in each offset list, but the count of 0 tells that it is not the pixel (0, 0).
  // The next update removes it.
  EXPECT_EQ(Published(), "0: 0 / 0");

  Driver().UpdateAllFuncObjects();
  EXPECT_EQ(Published(), "0:  / ");
  SetMode("Replace 3x1 average");
  Process(Spotted({}));
  EXPECT_EQ(StepResult("DefectivePixelsFilter"), "NotActive");
}

TEST_F(DefectivePixels, EditsTakeEffectOnlyThroughAnUpdateAndEveryFrameOverwritesThem) {
  const int other = Driver().AddSetting("Other");
  Edit({9, 2}, {1, 3});
  LoadRecordOf({9, 1, 1, 1, 1, 1});
  // (1, 1) comes twice in the record, and (9, 1) by record and by edit; each is listed once.
  const std::string merged = "3: 1;9;2 / 1;1;3";
  EXPECT_EQ(Published(), merged);

  for (int frame = 0; frame < 3; ++frame) Process(Flat(0));
  const int stamp = Find("DefectivePixelsFilter").GetAttr15();
  Process(Flat(0));
  EXPECT_EQ(Find("DefectivePixelsFilter").GetAttr15(), stamp) << "a needless write";

  // A fourth y gives x a fourth entry of 0, and shortening x shortens y, so the two lists stay
  // paired.
  Entry("DefectivePixelOffsetY").Set(8, 3);
  EXPECT_EQ(Published(), "4: 1;9;2;0 / 1;1;3;8");
  Entry("DefectivePixelOffsetX").Resize(1);
  EXPECT_EQ(Published(), "1: 1 / 1");
  Driver().Unlock(Driver().Capture(other));
  EXPECT_EQ(Published("Other"), merged);
  EXPECT_EQ(Published(), "1: 1 / 1");
  Process(Flat(0));
  EXPECT_EQ(Published(), merged);
}

TEST_F(DefectivePixels, DeviceWithoutStorageHidesAndRefusesTheTransfers) {
  for (const char* name : {"DefectivePixelReadFromDevice", "DefectivePixelWriteToDevice"}) {
    EXPECT_TRUE(Entry(name).IsHidden());
    EXPECT_EQ(Entry(name).Call(), -2127);
  }
}

TEST_F(DefectivePixels, PixelsOfTheDeviceAreMergedAndSwitchAnUntouchedFilterOn) {
  auto& stored = Driver().Camera().storedDefects;
  stored = {{7, 8}, {7}};
  EXPECT_EQ(Entry("DefectivePixelReadFromDevice").Call(), -2108);
  EXPECT_EQ(Published(), "0:  / ");

  stored = {{7, 5}, {7, 5}};
  LoadRecordOf({7, 7});
  EXPECT_EQ(Published(), "2: 5;7 / 5;7");
  EXPECT_EQ(Mode(), "Replace 3x3 median");

  SetMode("Replace 3x1 average");
  stored = {{6}, {6}};
  Driver().UpdateAllFuncObjects();
  EXPECT_EQ(Mode(), "Replace 3x1 average");

  Edit({1}, {2});
  EXPECT_EQ(Entry("DefectivePixelWriteToDevice").Call(), 0);
  // The edit replaced the first of the pairs 5, 6 and 7, so (5, 5) is not written. The transfer
  // takes the edit without an update in between.
  EXPECT_EQ(stored->x, (std::vector{1, 6, 7}));
  EXPECT_EQ(stored->y, (std::vector{2, 6, 7}));
  SetMode("Reset Calibration Data");
  Entry("DefectivePixelWriteToDevice").Call();
  EXPECT_THAT(stored->x, testing::IsEmpty());
}

TEST_F(DefectivePixels, ListMayBeResetWhileFramesAreProcessed) {
  Driver().Camera().SetImage(Spotted({{30, 20, 200}}));
  {
    const std::jthread user([&](std::stop_token stop) {
      while (!stop.stop_requested()) {
        SetMode("Calibrate leaky pixel");
        Entry("DefectivePixelReadFromDevice").Call();
        SetMode("Reset Calibration Data");
      }
    });
    for (int frame = 0; frame < 100; ++frame) {
      const int request = Driver().Capture();
      EXPECT_EQ(Driver().ResultOf(request), "OK");
      Driver().Unlock(request);
    }
  }
  // The end of the block has stopped and joined the thread, whose loop ends with a reset, so this
  // calibration starts from an empty list.
  SetMode("Calibrate leaky pixel");
  Process(Spotted({{30, 20, 200}}));
  EXPECT_THAT(Process(Spotted({{30, 20, 200}})).bytes, Each(100));
  EXPECT_EQ(Published(), "1: 30 / 20");
}

}  // namespace
}  // namespace qx::test
