/*
 * Sets the matrices and modes of the colour twist through the driver's settings, then checks the
 * resulting matrix, the processed pixels and the state that the step reports. Enable switches a
 * matrix on before it writes its rows, and Result reads back the three rows that come of combining
 * them. Both act on the setting they are given, so a derived setting can be told from its base.
 */
#include <algorithm>

#include "fixtures/step_test.h"
#include "fixtures/test_driver.h"

namespace qx::test {
namespace {

using Rows = std::vector<std::vector<double>>;

const std::string kInput = "InputCorrectionMatrix";
const std::string kTwist;
const std::string kOutput = "OutputCorrectionMatrix";
const Rows kIdentity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

class ColourTwist : public StepTest {
 protected:
  host::Component Entry(const std::string& name, const char* setting = "Base") {
    return Driver().Setting(setting)["ImageProcessing/ColorTwist/ColorTwist" + name];
  }
  // Writes just the rows it is given: a single row leaves the others as they were, and an empty
  // list only switches the matrix on.
  void Enable(const std::string& matrix, const Rows& rows, const char* setting = "Base") {
    Entry(matrix + "Enable", setting).Set("On");
    for (std::size_t r = 0; r < rows.size(); ++r) {
      Entry(matrix + "Row" + std::to_string(r), setting).SetAll(rows[r]);
    }
  }
  Rows Result(const char* setting = "Base") {
    Rows rows;
    for (const std::string row : {"0", "1", "2"}) {
      rows.push_back(Entry("ResultingMatrixRow" + row, setting).GetAll<double>());
    }
    return rows;
  }
};

TEST_F(ColourTwist, RowsAndColumnsAreRedGreenBlueInEveryFormat) {
  // The number is the channel that holds red. Green is channel 1 in all of these formats and blue
  // is 2 - red, so one matrix must give the same colours whatever the order in memory.
  const std::pair<TImageBufferPixelFormat, int> redAt[] = {
      {ibpfRGB888Packed, 2},    {ibpfRGBx888Packed, 2},   {ibpfBGR888Packed, 0},
      {ibpfRGB888Planar, 0},    {ibpfRGBx888Planar, 0},   {ibpfRGB101010Packed, 2},
      {ibpfRGB121212Packed, 2}, {ibpfRGB141414Packed, 2}, {ibpfRGB161616Packed, 2}};
  Enable(kTwist, {{2, 0, 0, 5}, {0, 1, -1, 30}, {1, 1, 0, -3}});
  for (const auto& [format, red] : redAt) {
    const TestImage input = TestImage::Noise(format, 259, 131);
    const int blue = 2 - red;
    const int maximum = (1 << input.Info().bitDepth) - 1;
    TestImage expected = input;
    for (int y = 0; y < input.height; ++y) {
      for (int x = 0; x < input.width; ++x) {
        const int r = input.At(x, y, red), g = input.At(x, y, 1), b = input.At(x, y, blue);
        // With 8 bits, a red of 200 gives 405 and is cut to 255; a green of 0 with a blue of 100
        // gives -70 and is cut to 0.
        expected.Set(x, y, red, std::clamp(2 * r + 5, 0, maximum));
        expected.Set(x, y, 1, std::clamp(g - b + 30, 0, maximum));
        expected.Set(x, y, blue, std::clamp(r + g - 3, 0, maximum));
      }
    }
    EXPECT_TRUE(Process(input) == expected) << input.Info().name;
  }

  const TestImage mono = TestImage::Noise(ibpfMono12, 8, 8);
  EXPECT_TRUE(Process(mono) == mono);
  EXPECT_EQ(StepResult("ColorTwist"), "Applied");
}

TEST_F(ColourTwist, ResultIsOutputTimesTwistTimesInputWithTheTwistsOwnOffsets) {
  EXPECT_FALSE(Entry("ResultingMatrixRow0").IsWritable());
  Enable(kInput, {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}});  // the device asks for the user's rows
  EXPECT_EQ(Result(), (Rows{{0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}}));

  Enable(kTwist, {{1, 2, 3, 10}, {0, 1, 0, 20}, {0, 0, 4, 30}});
  Enable(kOutput, {{2, 0, 0}, {1, 1, 0}, {0, 0, -1}});
  Entry(kOutput + "Mode").Set("User");
  // Twist times input has the rows {3, 2, 1}, {0, 1, 0} and {4, 0, 0}, and the first output row
  // doubles the first of them to {6, 4, 2}. The offsets stay 10, 20 and 30; multiplied as well,
  // they would be 20, 30 and -30.
  EXPECT_EQ(Result(), (Rows{{6, 4, 2, 10}, {3, 3, 1, 20}, {-4, 0, 0, 30}}));

  Entry(kInput + "Enable").Set("Off");
  Entry(kTwist + "Enable").Set("Off");
  Entry(kOutput + "Mode").Set("XYZTosRGB_D65");
  EXPECT_EQ(Result()[0], (std::vector{3.5654731, -1.6913141, -0.5485343, 0.0}));
  Process(TestImage(ibpfRGB888Packed, 4, 4));
  EXPECT_EQ(StepResult("ColorTwist"), "Applied");

  Entry(kOutput + "Enable").Set("Off");
  EXPECT_EQ(Result(), kIdentity);
  Process(TestImage(ibpfRGB888Packed, 4, 4));
  EXPECT_EQ(StepResult("ColorTwist"), "NotActive");
}

TEST_F(ColourTwist, DerivedSettingHasItsOwnResultAndStillFollowsItsBase) {
  Driver().AddSetting("Derived");
  Enable(kTwist, {{2, 0, 0, 5}}, "Derived");
  EXPECT_EQ(Result(), kIdentity);

  // Derived wrote only its own row 0, so a later change of row 2 in Base still reaches it.
  Entry("Row2").SetAll<double>({0, 0, 3, 0});
  EXPECT_EQ(Result("Derived"), (Rows{{2, 0, 0, 5}, {0, 1, 0, 0}, {0, 0, 3, 0}}));
}

TEST_F(ColourTwist, RowsAreShownOnlyWhileTheUserChoosesThem) {
  EXPECT_FALSE(Entry("Row0").IsHidden()) << "no handler has run yet";
  for (const std::string& matrix : {kInput, kOutput}) {
    Entry(matrix + "Enable").Set("On");
    EXPECT_FALSE(Entry(matrix + "Mode").IsHidden());
    EXPECT_TRUE(Entry(matrix + "Row2").IsHidden());
    Entry(matrix + "Mode").Set("User");
    EXPECT_FALSE(Entry(matrix + "Row2").IsHidden());
    Entry(matrix + "Enable").Set("Off");
    EXPECT_TRUE(Entry(matrix + "Mode").IsHidden() && Entry(matrix + "Row2").IsHidden());
  }
  // The twist itself was not touched, yet the handlers that ran for the other two matrices have
  // hidden its row too.
  EXPECT_TRUE(Entry("Row0").IsHidden());
  Enable(kTwist, {});
  EXPECT_FALSE(Entry("Row0").IsHidden());
}

}  // namespace
}  // namespace qx::test
