/*
 * Checks with one striped picture that flat-field and leaky-pixel corrections survive saved
 * settings and a restart, and stay tied to sensor columns when the user area moves.
 */
#include "system/system_test.h"

namespace qx::test {
namespace {

using Calibration = SystemTest;

TEST_F(Calibration, IsInForceAgainAfterSavingAndReopening) {
  const auto show = [&](auto paint) {
    Board().SetPicture(board::PaintPicture(256, 256, 8, paint));
  };
  // Half the columns are 120 and half 80, so the mean is 100 and the gains are about 0.83 and
  // 1.25: 120 becomes 99 and 80 becomes 100.
  const auto stripes = [](int x, int) { return x % 2 ? 120 : 80; };
  const auto stripesAndLeak = [&](int x, int y) {
    return x == 30 && y == 20 ? 200 : stripes(x, y);
  };
  const auto pairAtTheLeak = [&] {
    const host::Frame frame = Grab();
    return std::pair(SampleAt(frame, 30, 20), SampleAt(frame, 31, 20));
  };

  Open("OD0001");
  show(stripes);
  Set("ImageProcessing/FlatFieldFilter/Mode", "Calibrate");
  for (int frame = 0; frame < 5; ++frame) Grab();
  EXPECT_EQ(Get("ImageProcessing/FlatFieldFilter/Mode"), "Off");
  EXPECT_EQ(At("DeviceSpecificData/FlatFieldFilterParameter").GetBytes().size(),
            280 + 2 * 248 * 250);
  show(stripesAndLeak);
  Set({{"ImageProcessing/FlatFieldFilter/Mode", "On"},
       {"ImageProcessing/DefectivePixelsFilter/Mode", "Calibrate leaky pixel"}});
  // The frame that finds the leak still shows it: 200 * 1.25 = 250.
  EXPECT_EQ(pairAtTheLeak(), std::pair(250, 99));
  At("Methods/SaveSettingsToDefault").Run();

  // The leak becomes 120, like most of its neighbours, and then gets the gain of a dark column.
  Restart("OD0001");
  show(stripesAndLeak);
  EXPECT_EQ(pairAtTheLeak(), std::pair(150, 99));

  Set({{"Camera/AoiMode", "User"}, {"Camera/Aoi/W", "100"}, {"Camera/Aoi/X", "5"}});
  // With X at 5, x = 30 is sensor column 35, a bright one, and x = 31 is dark column 36.
  EXPECT_EQ(pairAtTheLeak(), std::pair(99, 100));
}

}  // namespace
}  // namespace qx::test
