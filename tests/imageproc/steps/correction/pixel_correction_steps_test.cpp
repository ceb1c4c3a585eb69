/*
 * Runs the flat field and dark current steps through the driver, with one shared fixture that is
 * told the step's name. Calibrate starts a run and feeds it images; the run ends in a record and
 * in live values, and Corrected shows what these do to a frame. Reload makes the step work from
 * the record, so checks before and after it compare both sources. Queue and ExecuteInOrder split
 * preparing from executing, because an image's role in a run is fixed when its request is
 * prepared. Two tests drive the flat field filter directly.
 */
#include <thread>

#include "filters/correction/flat_field_filter.h"
#include "imageproc/steps/correction/correction_test.h"

namespace qx::test {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;
using Samples = std::vector<int>;

// The first row sets the width, so there must be at least one row and the others must be as long.
TestImage Rows(std::vector<Samples> rows, TImageBufferPixelFormat format = ibpfMono8) {
  return TestImage::Mono(format, std::ssize(rows[0]), std::ssize(rows),
                         [&](int x, int y) { return rows[y][x]; });
}

class PixelCorrection : public CorrectionTest {
 protected:
  explicit PixelCorrection(std::string step) : step_(std::move(step)) {}

  void SetMode(const std::string& mode) { Set(step_ + "/Mode", mode); }
  std::string Mode() { return Get(step_ + "/Mode"); }
  void StartRun(std::size_t imageCount) {
    Set(step_ + "/CalibrationImageCount", std::to_string(imageCount));
    SetMode("Calibrate");
  }
  void Calibrate(const std::vector<TestImage>& images) {
    StartRun(images.size());
    for (const TestImage& image : images) {
      // The images pass through unchanged, and the mode falls back to Off only with the last one.
      EXPECT_EQ(Mode(), "Calibrate");
      EXPECT_EQ(Process(image).bytes, image.bytes);
    }
    EXPECT_EQ(Mode(), "Off");
  }
  // Prepares a request for each image, in their order, and keeps them in the device.
  std::vector<int> Queue(const std::vector<TestImage>& images) {
    Driver().Camera().Hold();
    std::vector<int> requests;
    for (const TestImage& image : images) {
      Driver().Camera().SetImage(image);
      requests.push_back(Driver().Single());
    }
    return requests;
  }
  // Lets the steps run on them in this order, and returns the step's results in that of `requests`.
  std::vector<std::string> ExecuteInOrder(const std::vector<int>& requests,
                                          const std::vector<int>& order) {
    // The results are gathered by request and not by completion, so they line up with the order of
    // preparing. The hold is lifted only after all of them have been waited for.
    for (const int index : order) Driver().Camera().ReleaseRequest(requests[index]);
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_GE(Driver().Wait(), 0);
    Driver().Camera().Hold(false);
    std::vector<std::string> results;
    for (const int request : requests) {
      EXPECT_EQ(Driver().ResultOf(request), "OK");
      results.push_back(Driver().StepResultOf(request, step_));
      Driver().Unlock(request);
    }
    return results;
  }
  // The request is prepared but times out in the device, so during a run it takes a place and adds
  // no image.
  void LoseFrame() {
    Driver().Camera().Hold();
    Driver().Single();
    Driver().Camera().Release(TRequestResult::kTimeout);
    Driver().Unlock(Driver().Wait());
    Driver().Camera().Hold(false);
  }

  Samples Run(const std::string& mode, const TestImage& input) {
    SetMode(mode);
    const TestImage output = Process(input);
    EXPECT_EQ(StepResult(step_), "Applied") << Driver().LogText();
    Samples samples;
    for (int i = 0; i < output.width * output.height; ++i) {
      samples.push_back(output.At(i % output.width, i / output.width));
    }
    return samples;
  }
  Samples Corrected(const TestImage& input) { return Run("On", input); }
  Samples Transmitted(const TestImage& input) { return Run("TransmitCorrectionData", input); }
  // A refusal is both at once: the frame comes out as it went in, and the step reports Failed.
  bool Refuses(const TestImage& input, const std::string& mode = "On") {
    SetMode(mode);
    return Process(input).bytes == input.bytes && StepResult(step_) == "Failed";
  }

  Bytes Record() { return CorrectionTest::Record(step_ + "Parameter"); }
  void Load(const Bytes& record) { CorrectionTest::Load(step_ + "Parameter", record); }
  void Reload() { Driver().UpdateAllFuncObjects(); }

  const std::string step_;
};

struct FlatField : PixelCorrection {
  FlatField() : PixelCorrection("FlatFieldFilter") {}
};
struct DarkCurrent : PixelCorrection {
  DarkCurrent() : PixelCorrection("DarkCurrentFilter") {}
};

TEST_F(FlatField, GainsBringTheAverageOfARunToItsMean) {
  EXPECT_EQ(Get("FlatFieldFilter/CalibrationImageCount"), "5");
  Calibrate({Flat(7), Flat(200)});  // must leave no trace
  // The averages are cut to 80, 120, 0 and 200, so their mean is 100. A gain is mean x 256 /
  // average, as in 100 x 256 / 80 = 320; the average 0 counts as 1 and gives 25600.
  Calibrate({Rows({{70, 120, 0, 200}}), Rows({{80, 110, 0, 200}}), Rows({{92, 130, 2, 200}})});

  // The gains are 320, 213, 25600 and 128.
  EXPECT_THAT(Corrected(Rows({{80, 120, 1, 200}})), ElementsAre(100, 99, 100, 100));
  EXPECT_THAT(Corrected(Rows({{240, 0, 3, 255}})), ElementsAre(255, 0, 255, 127));
  // Whatever the input, the low 8 bits of each gain come out: 320 leaves 64, and 25600 = 100 x 256
  // leaves 0.
  EXPECT_THAT(Transmitted(Flat(9, 4, 1)), ElementsAre(320 - 256, 213, 0, 128));
  SetMode("Off");
  EXPECT_EQ(Process(Flat(9)).bytes, Flat(9).bytes);
  EXPECT_EQ(StepResult(step_), "NotActive");
}

TEST_F(FlatField, LargeImageIsCorrectedWhereItLiesOnTheSensor) {
  const auto shade = [](int x, int y) { return 1000 + (x * 7 + y * 13) % 900; };
  const auto area = [&](int left, int top, int width, int height) {
    return With({{kAttrOffsetX, left}, {kAttrOffsetY, top}},
                TestImage::Mono(ibpfMono12, width, height,
                                [&](int x, int y) { return shade(left + x, top + y); }));
  };
  Calibrate({area(10, 20, 400, 300)});
  int sum = 0;
  for (int i = 0; i < 400 * 300; ++i) sum += shade(10 + i % 400, 20 + i / 400);
  const int mean = sum / (400 * 300);

  for (int pass = 0; pass < 2; ++pass) {
    // 27 + 383 = 410 and 29 + 291 = 320 are exactly the right and lower edges of the calibrated
    // area. The four positions below reach one pixel beyond the right, lower, left and upper edge
    // in turn. Cutting the gain and the product to integers can cost 1.
    EXPECT_THAT(Corrected(area(27, 29, 383, 291)), Each(testing::AnyOf(mean - 1, mean)));
    for (const auto [left, top] : {std::array{28, 29}, {27, 30}, {9, 20}, {10, 19}}) {
      EXPECT_TRUE(Refuses(area(left, top, 383, 291))) << left << ", " << top;
    }
    Reload();
  }
  EXPECT_EQ(
      TimesLogged("FlatField: Cannot process data. The ROI of the input image(28, 29(383x291))"
                  " does not intersect with the ROI of the correction image(10, 20(400x300))"),
      2);
}

TEST_F(FlatField, EachColourOfAMosaicKeepsItsOwnMean) {
  Set("ColorProcessing", "Raw");
  const TestImage image = Rows({{40, 50, 120, 100}, {100, 8, 150, 32}});
  // Red has the mean 80 and blue 20, while the greens of both rows share one, (50 + 100 + 100 +
  // 150) / 4 = 100. For the red 120 the gain is 80 x 256 / 120 = 170, hence 79.
  Calibrate({With({{kAttrBayerParity, bmpRG}}, image)});
  EXPECT_THAT(Corrected(image), ElementsAre(80, 100, 79, 100, 100, 20, 99, 20));
  Calibrate({With({{kAttrBayerParity, bmpGR}}, image)});
  EXPECT_THAT(Corrected(image), ElementsAre(50, 75, 49, 75, 125, 50, 124, 50));
}

TEST_F(FlatField, RecordDescribesTheImageAndSaturatesGainsThatTheLiveValuesKeep) {
  const Attributes place = {{kAttrOffsetX, 3}, {kAttrOffsetY, 258}};
  const TestImage image = With(place, Rows({{1000, 2000, 3000}}, ibpfMono16));
  Calibrate({image});

  Bytes expected = {0x44, 0x41, 0x45, 0x44, 8, 0, 0, 0};
  for (const int word : {3, 1, 11, 2, 1, 3, 2, 258}) {
    expected.insert(expected.end(), {std::uint8_t(word), std::uint8_t(word >> 8), 0, 0});
  }
  expected.resize(280);
  // The gains are 131072, 65536 and 43690. The first two exceed 16 bits and are stored as 0xFFFF;
  // the third is 0xAAAA.
  expected.insert(expected.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0xAA});
  EXPECT_EQ(Record(), expected);
  EXPECT_EQ(TimesLogged("FlatField: 2 correction value(s) do not fit"), 1);

  // The live gain still gives 1000 x 131072 / 65536 = 2000. After the reload it is 1000 x 65535 /
  // 65536, cut to 999.
  EXPECT_THAT(Corrected(image), ElementsAre(2000, 2000, 1999));
  Reload();
  EXPECT_THAT(Corrected(image), ElementsAre(999, 1999, 1999));
}

TEST_F(FlatField, MissingOrDamagedRecordLeavesNothingInForce) {
  Calibrate({Flat(100)});
  const Bytes good = Record();
  const auto changed = [&](std::size_t offset, Bytes bytes) {
    Bytes record = good;
    std::ranges::copy(bytes, &record[offset]);
    return record;
  };
  for (const Bytes& record : {
           Bytes{}, Bytes(good.begin(), good.end() - 1), changed(0, {1}),  // the magic
           changed(8, {0, 0, 1, 0, 0, 0x30}),                              // gigabytes of pixels
           changed(28, {0, 0, 0, 0x80}),                                   // offset X
           changed(36, {0xFF, 0xFF, 0xFF, 0x7F}),                          // offset Y
           changed(32, {kAttrLineForm, 0, 0, 0, 1}),                       // the line form
           Bytes{0xFF, 0, 0xFF, 0, 8, 0, 0, 0, 0, 1},  // one value of an old record
       }) {
    // A good record is put in force before each bad one, so the refusal shows that the old gains
    // were dropped, not merely that none were loaded.
    Load(good);
    EXPECT_THAT(Corrected(Flat(50)), Each(50));
    Load(record);
    EXPECT_TRUE(Refuses(Flat(50))) << testing::PrintToString(record);
  }
  EXPECT_EQ(TimesLogged("is damaged"), 2);
}

TEST_F(FlatField, OldRecordTakesTheSizeOfTheFirstImageThatItFits) {
  Load({0x78, 0x56, 0x34, 0x12, 1, 0, 0, 0, 0xEE, 0, 1, 0, 2, 128, 0, 0, 3});
  // Four gains do not fit three pixels. The 2 x 2 image then settles the size, after which 4 x 1
  // is refused though it has as many pixels.
  EXPECT_TRUE(Refuses(Flat(10, 3, 1)));
  EXPECT_THAT(Corrected(Flat(10, 2, 2)), ElementsAre(10, 20, 5, 30));
  EXPECT_TRUE(Refuses(Flat(10, 4, 1)));
}

TEST_F(FlatField, OnlyCorrectionModeOneScalesAndOnlyWithAMinimumGain) {
  CFltFlatField::SharedData shared;
  CFltFlatField filter(shared);
  filter.SetActive(true);
  CImageLayout2D layout;
  const BufferInstallationScope scope(Driver(), layout, ibpfMono8, 2, 1, false);
  // Takes a frame first, since Execute is handed the camera's request 0 below.
  Process(Flat(0));
  const auto run = [&](PixelCorrectionMode mode, int correctionMode) {
    std::ranges::copy(Bytes{80, 120}, layout.Data());
    filter.SetMode({mode});
    filter.SetCorrectionMode(FlatFieldCorrectionMode{correctionMode});
    filter.Execute(Driver(), Driver().Camera().Request(0), &layout);
    return Samples(layout.Data(), layout.Data() + 2);
  };
  run(PixelCorrectionMode::kOnlyImage, 0);
  filter.FinishCalibration(Driver(), layout);
  filter.FinishCalibration(Driver(), layout);  // there are no sums any more

  // The gains 320 and 213 turn 80 and 120 into 100 and 99, and the smaller gain, 213, then
  // stretches these to 119 and 118. Mode 2 leaves the pixels as they are, and with a minimum of 0
  // the plain products remain.
  EXPECT_THAT(run(PixelCorrectionMode::kOn, 1), ElementsAre(100 * 255 / 213, 99 * 255 / 213));
  EXPECT_THAT(run(PixelCorrectionMode::kOn, 2), ElementsAre(80, 120));
  shared.minimumGain = 0;
  EXPECT_THAT(run(PixelCorrectionMode::kOn, 1), ElementsAre(100, 99));
}

// Gains that all fit into 16 bits are read so. Whichever width is read, and after every change of
// the gains, the result is that of the plain formula.
TEST_F(FlatField, AnyGainsGiveThePlainProductOrItsScaledForm) {
  constexpr int kWidth = 37;
  constexpr int kHeight = 2;
  constexpr std::size_t kCount = kWidth * kHeight;
  const auto spread = [](std::uint32_t step, std::uint32_t range) {
    std::vector<std::uint32_t> gains;
    for (std::uint32_t i = 0; i < kCount; ++i) gains.push_back(i * step % range);
    return gains;
  };
  // These gains all fit into 16 bits, with 0xFFFF as the largest, while a single 0x10000 near the
  // end no longer does. The first set comes back last, after two wide ones, so the way back to 16
  // bits is covered too.
  std::vector<std::uint32_t> withLargest = spread(887, 0x10000);
  withLargest[40] = 0xFFFF;
  std::vector<std::uint32_t> withOneTooLarge = withLargest;
  withOneTooLarge[71] = 0x10000;
  const std::vector<std::vector<std::uint32_t>> gainSets = {
      withLargest, std::vector<std::uint32_t>(kCount, 0xFFFF), withOneTooLarge,
      spread(2'654'435'761u, 0xFFFFFFFFu), withLargest};
  constexpr std::uint32_t kMinimumGain = 200;

  CFltFlatField::SharedData shared;
  CFltFlatField filter(shared);
  filter.SetActive(true);
  Process(Flat(0));
  Driver().InstallBuffer(shared.layout, ibpfMono32, kWidth, kHeight, false, BufferMode::kHeap,
                         true);
  shared.minimumGain = kMinimumGain;
  const auto check = [&]<typename Sample>(Sample, TImageBufferPixelFormat format, int bits,
                                          const std::vector<std::uint32_t>& gains, int mode) {
    const std::uint64_t max = (1u << bits) - 1;
    std::vector<Sample> pixels;
    for (std::size_t i = 0; i < kCount; ++i) pixels.push_back(Sample(i == 3 ? max : i * 131 % max));
    std::vector<Sample> expected;
    for (std::size_t i = 0; i < kCount; ++i) {
      // A 16-bit pixel times a 32-bit gain takes up to 48 bits, so the product must be formed in
      // 64.
      const std::uint64_t product = pixels[i] * std::uint64_t{gains[i]} >> bits;
      // Mode 1 caps the product at the minimum gain and stretches it to the full range. With 8
      // bits, 100 becomes 100 x 255 / 200 = 127, and 200 or more becomes 255.
      expected.push_back(
          Sample(mode == 0 ? std::min(product, max)
                           : std::min<std::uint64_t>(product, kMinimumGain) * max / kMinimumGain));
    }
    CImageLayout2D layout;
    const BufferInstallationScope scope(Driver(), layout, format, kWidth, kHeight, false);
    std::ranges::copy(pixels, reinterpret_cast<Sample*>(layout.Data()));
    filter.SetMode({PixelCorrectionMode::kOn});
    filter.SetCorrectionMode(FlatFieldCorrectionMode{mode});
    filter.Execute(Driver(), Driver().Camera().Request(0), &layout);
    const auto* corrected = reinterpret_cast<const Sample*>(layout.Data());
    EXPECT_EQ(std::vector<Sample>(corrected, corrected + kCount), expected)
        << bits << " bits, correction mode " << mode << ", gains from " << gains[1];
  };
  for (const std::vector<std::uint32_t>& gains : gainSets) {
    // The filter and the buffer stay the same and only the gains are new, so nothing derived from
    // the old ones may still count.
    std::ranges::copy(gains, shared.ChangeValues().begin());
    for (const int mode : {0, 1}) {
      check(std::uint8_t{}, ibpfMono8, 8, gains, mode);
      check(std::uint16_t{}, ibpfMono12, 12, gains, mode);
      check(std::uint16_t{}, ibpfMono16, 16, gains, mode);
    }
  }
}

TEST_F(FlatField, NewCalibrationOrLoadedRecordIsWhatCorrects) {
  const TestImage first = Rows({{100, 200, 50, 25}});
  const TestImage second = Rows({{50, 25, 100, 200}});
  const TestImage deep = Rows({{1000, 3000}}, ibpfMono16);
  Calibrate({first});
  const Bytes record = Record();
  // The mean is 375 / 4 = 93, the gain for 100 is 93 x 256 / 100 = 238, and 100 x 238 / 256 is cut
  // to 92.
  EXPECT_THAT(Corrected(first), Each(92));

  Calibrate({second});
  EXPECT_THAT(Corrected(first), ElementsAre(185, 255, 46, 11));
  Load(record);
  EXPECT_THAT(Corrected(first), Each(92));
  Calibrate({deep});  // a gain of 2 needs 17 bits
  EXPECT_THAT(Corrected(deep), ElementsAre(2000, 1999));
  Load(record);
  EXPECT_THAT(Corrected(first), Each(92));
}

TEST_F(DarkCurrent, DeviationsFromTheMeanAreSubtractedAlsoAfterAReload) {
  Calibrate({Rows({{2, 5, 7, 4}}), Rows({{4, 6, 7, 6}})});
  const Bytes record = Record();
  // The averages 3, 5, 7 and 5 less their mean 5 are -2, 0, 2 and 0, stored as signed 16-bit
  // numbers, low byte first.
  EXPECT_THAT(Bytes(record.begin() + 280, record.end()), ElementsAre(0xFE, 0xFF, 0, 0, 2, 0, 0, 0));
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_THAT(Corrected(Rows({{10, 10, 10, 0}})), ElementsAre(12, 10, 8, 0));
    EXPECT_THAT(Corrected(Rows({{1023, 10, 1, 0}}, ibpfMono10)), ElementsAre(1023, 10, 0, 0));
    Reload();
  }
}

TEST_F(DarkCurrent, AverageBeyondTheLastImagesDepthCountsAsItsLargestValue) {
  Calibrate({Rows({{4000, 10}}, ibpfMono12), Rows({{0, 0}})});
  // The averages are 2000 and 5. The last image has 8 bits, so 2000 enters the mean as 255, but
  // its deviation is still 2000 - 130 = 1870, which brings 2000 back to 130.
  constexpr int kMean = (255 + 5) / 2;
  EXPECT_THAT(Corrected(Rows({{2000, 5}}, ibpfMono12)), Each(kMean));
}

TEST_F(DarkCurrent, LineFormUsesOneRowOrTwoForAMosaic) {
  Set("ColorProcessing", "Raw");
  const Attributes grey = {{kAttrLineForm, 1}, {kAttrOffsetY, 500}};
  const Attributes mosaic = {{kAttrLineForm, 1}, {kAttrBayerParity, bmpRG}};
  const TestImage dark = Rows({{10, 21, 14, 23}, {25, 30, 27, 36}, {99, 99, 99, 99}});

  Calibrate({With(mosaic, dark)});  // the means are 12, 24 and 33
  EXPECT_EQ(Record().size(), 280 + 2 * 4 * 2);
  Reload();
  // Columns 0 and 1 deviate by -2 and -3 in row 0 and by 1 and -3 in row 1; row 2 of the input
  // uses row 0 again.
  EXPECT_THAT(Corrected(With(mosaic, Flat(50, 2, 3))), ElementsAre(52, 53, 49, 53, 52, 53));
  EXPECT_THAT(Corrected(With(grey, Flat(50, 2, 2))), ElementsAre(52, 53, 52, 53));
  EXPECT_TRUE(Refuses(Flat(50, 2, 2)));
  EXPECT_TRUE(Refuses(Flat(50, 2, 3), "TransmitCorrectionData"));

  // Row 0 stands in for the row 1 that the correction image lacks, and then the input.
  Calibrate({With(grey, dark)});
  EXPECT_THAT(Corrected(With(mosaic, Flat(50, 2, 2))), ElementsAre(57, 46, 57, 46));
  Calibrate({With(mosaic, Rows({{10, 20}}))});
  // The missing row counts as {10, 20} too: red is 10, green (20 + 10) / 2 = 15 and blue 20, hence
  // the deviations 0, 5, -5 and 0.
  EXPECT_THAT(Corrected(With(mosaic, Flat(50, 2, 2))), ElementsAre(50, 45, 55, 50));

  Calibrate({Flat(5)});
  EXPECT_THAT(Corrected(Flat(50)), Each(50));
}

TEST_F(DarkCurrent, AverageIsOverTheImagesReallyAdded) {
  const std::pair<const char*, std::function<void()>> disturbances[] = {
      {"first frame lost", [&] { LoseFrame(); }},
      {"size changed", [&] { Process(Flat(200, 6, 3)); }},
      {"reloaded",
       [&] {
         Process(Rows({{200, 0}})), Reload();
       }},
  };
  for (const auto& [name, disturb] : disturbances) {
    // Of the run's four places only two bring images that count, {10, 30} and {20, 60}, so the
    // sums must be divided by 2. The averages 15 and 45 have the mean 30, and 100 becomes 115 and
    // 85.
    StartRun(4);
    disturb();
    Process(Rows({{10, 30}}));
    LoseFrame();
    Process(Rows({{20, 60}}));
    EXPECT_THAT(Corrected(Flat(100, 2, 1)), ElementsAre(115, 85)) << name;
  }
}

// Roles are handed out as requests are prepared, but another thread may queue its request first.
TEST_F(DarkCurrent, RunAveragesTheImagesAddedWhateverOrderTheyArriveIn) {
  // The run ends when the image prepared last is executed; an image of the same run that comes
  // after it is Skipped.
  const std::vector<TestImage> images = {Rows({{10, 50}}), Rows({{30, 32}}), Rows({{20, 80}})};
  const struct {
    std::vector<int> executed;  // by the order of preparing: first, middle, last
    Samples corrected;          // 100 less the deviations of the average from its mean
    std::vector<std::string> results;
  } cases[] = {
      {{0, 1, 2}, {117, 83}, {"Applied", "Applied", "Applied"}},  // all: 20, 54
      {{1, 0, 2}, {117, 83}, {"Applied", "Applied", "Applied"}},
      {{0, 2, 1}, {125, 75}, {"Applied", "Skipped", "Applied"}},  // without the middle: 15, 65
      {{2, 0, 1}, {130, 70}, {"Skipped", "Skipped", "Applied"}},  // the last alone
  };
  for (const auto& [executed, corrected, results] : cases) {
    const std::string name = testing::PrintToString(executed);
    StartRun(images.size());
    const std::vector<int> requests = Queue(images);
    // The roles of all three images are given out by now, so the mode is Off before one of them
    // has been added.
    EXPECT_EQ(Mode(), "Off") << name;
    EXPECT_EQ(ExecuteInOrder(requests, executed), results) << name;
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_EQ(Corrected(Flat(100, 2, 1)), corrected) << name;
      Reload();
    }
  }
}

TEST_F(DarkCurrent, LateImagesOfARunLeaveTheNextOneAlone) {
  StartRun(2);
  std::vector<int> requests = Queue({Rows({{10, 50}}), Rows({{30, 32}})});
  StartRun(1);
  requests.push_back(Queue({Rows({{20, 80}})}).front());
  // Image 2 opens and ends the second run, so image 1, which still belongs to the first, is
  // Skipped and leaves {20, 80} as the average.
  EXPECT_THAT(ExecuteInOrder(requests, {0, 2, 1}), ElementsAre("Applied", "Skipped", "Applied"));
  EXPECT_THAT(Corrected(Flat(100, 2, 1)), ElementsAre(130, 70));
  Reload();
  EXPECT_THAT(Corrected(Flat(100, 2, 1)), ElementsAre(130, 70));
}

TEST_F(DarkCurrent, InterruptedRunResumesInAnySettingAndIsNoCorrectionMeanwhile) {
  const int other = Driver().AddSetting("Other");
  StartRun(3);
  Process(Rows({{0, 30}}));
  // One image of three gives no correction yet, and switching to On neither ends the run nor
  // clears its sums.
  EXPECT_TRUE(Refuses(Flat(100, 2, 1)));

  const host::Component otherMode = Driver().Setting("Other")["ImageProcessing"][step_]["Mode"];
  otherMode.Set("Calibrate");
  Driver().Camera().SetImage(Rows({{0, 0}}));
  // Two more frames complete the run of three, though in another setting: the averages are 0 and
  // 10, their mean 5.
  for (int i = 0; i < 2; ++i) Driver().Unlock(Driver().Capture(other));
  EXPECT_EQ(otherMode.GetText(), "Off");
  EXPECT_THAT(Corrected(Flat(100, 2, 1)), ElementsAre(105, 95));
}

TEST_F(DarkCurrent, LayoutQueryAndRefusedRequestLeaveTheRunAlone) {
  StartRun(1);
  QueryLayout(Flat(1));
  Driver().Camera().SetImage(TestImage(ibpfRGB888Packed, 4, 4));
  EXPECT_EQ(Driver().Single(), -2108);
  EXPECT_EQ(TimesLogged("qx::CPixelCorrectionFunc<class qx::CFltDarkCurrent,short,int#::Prepare: "
                        "Format ibpfRGB888Packed is not supported by filter DarkCurrent."),
            1);
  // Neither the query nor the refused request took the run's only place, so the one frame below
  // completes it.
  EXPECT_EQ(Mode(), "Calibrate");
  EXPECT_THAT(Record(), IsEmpty());

  Process(Rows({{0, 30}}));
  EXPECT_THAT(Corrected(Flat(100, 2, 1)), ElementsAre(115, 85));
}

TEST_F(DarkCurrent, ThreadsThatQueueAtOnceShareExactlyOneRun) {
  constexpr int kThreads = 3;
  constexpr int kImages = 50;
  StartRun(kImages);
  std::atomic<int> calibrated = 0;
  std::vector<std::jthread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      for (int n = 0; n < kImages; ++n) {
        const int request = Driver().Capture();
        // An image that another thread's has overtaken may come after the run's end.
        const std::string result = Driver().StepResultOf(request, step_);
        // Adds 1 or 0. The threads send 150 requests in all, of which exactly 50 may belong to the
        // run.
        calibrated += result == "Applied" || result == "Skipped";
        Driver().Unlock(request);
      }
    });
  }
  // Destroying the threads joins them; until then the counter may still change.
  threads.clear();
  EXPECT_EQ(calibrated, kImages);
  EXPECT_THAT(Corrected(Flat(0, 16, 16)), Each(0));
}

}  // namespace
}  // namespace qx::test
