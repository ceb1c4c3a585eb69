// What the simulated cameras store.

#include <algorithm>
#include <set>

#include "os/files.h"
#include "platform/board/open_board.h"
#include "support/scoped_variable.h"
#include "support/test_home.h"

namespace qx::board {
namespace {

using namespace std::string_literals;
using testing::Each;
using testing::ElementsAre;

Picture Row(std::vector<Rgb> colours) {
  return PaintPicture(std::ssize(colours), 1, 8, [&](int x, int) { return colours[x]; });
}

TEST(BoardFrames, TheCaptureWindowCutsFromARepeatingPicture) {
  OpenBoard board;
  board.control.SetPicture(Coordinates());
  board.device->SetWindow(SdkAxis::kHorizontal, 7, 9, 1, SdkWindowKind::kClamp, true);

  EXPECT_THAT(board.Capture({3, 5, 2, 2}), ElementsAre(0x53, 0x54, 0x63, 0x64));
  EXPECT_THAT(board.Capture({-1, -1, 2, 2}), ElementsAre(0xFF, 0xF0, 0x0F, 0x00));
  EXPECT_THAT(board.Capture({1, 3, 1, 2, /*fields=*/2}), ElementsAre(0x61, 0x71, 0x81, 0x91));

  const Bytes wide = board.Capture({250, 2, 1001, 1});
  ASSERT_EQ(wide.size(), 1001u);
  for (int x = 0; x < 1001; ++x) ASSERT_EQ(wide[x], 0x20 + (250 + x) % 16) << x;
  EXPECT_THAT(board.Memory(1001, 16), Each(0));
}

TEST(BoardFrames, SamplesFollowTheCamerasDepth) {
  const struct {
    Slot slot;
    int cameraCode;
    int word;  // of the 12-bit sample 0xABC
  } cases[] = {
      {kDigital, kSdkTaps1x8, 0xAB},
      {kDigital, kSdkTaps1x10 | kSdkFrameRisingLineRising, 0x2AF},
      {kDigital, kSdkTaps1x12, 0xABC},
      {kCameraLink, kSdkTaps1x14, 0x2AF0},
      {kCameraLink, kSdkTaps2x16, 0xABC0},
      {kAnalogGrey, kSdkVideoCcir, 0x2AF},
      {kAnalogRgb, kSdkVideoRgb, 0xAB},
  };
  for (const auto& [slot, cameraCode, word] : cases) {
    SCOPED_TRACE(cameraCode);
    OpenBoard board(slot);
    board.control.SetPicture(Plain(0xABC, 12));
    board.device->SetCameraTaps(cameraCode);
    EXPECT_THAT(board.Capture({0, 0, 1, 1}), ElementsAre(0xAB));
    board.device->SetOutputFormat(SdkOutputFormat::kGrey16);
    EXPECT_THAT(board.Capture({0, 0, 1, 1}), ElementsAre(word & 0xFF, word >> 8));
  }
}

TEST(BoardFrames, EachOutputCodeHasItsLayout) {
  // Y is 124, 96 and 50. The pair (0, 1) has U 128 + 0.492 * (-74 + 104) / 2 and
  // V 128 + 0.877 * (76 - 76) / 2; the pair (1, 2) has the differences 104, 0 and -76, 0.
  const Picture picture = Row({{200, 100, 50}, {20, 115, 200}, {50, 50, 50}});
  const struct {
    SdkOutputFormat format;
    int x;
    Bytes expected;
  } cases[] = {
      {SdkOutputFormat::kGrey8, 0, {124, 96}},
      {SdkOutputFormat::kBgr, 0, {50, 100, 200, 200, 115, 20}},
      {SdkOutputFormat::kBgrx, 2, {50, 50, 50, 0, 50, 100, 200, 0}},
      {SdkOutputFormat::kUyvy, 0, {135, 124, 128, 96}},
      {SdkOutputFormat::kUyvy, 1, {154, 96, 95, 50}},
      {SdkOutputFormat::kUyvy, -5, {154, 96, 95, 50}},
      {SdkOutputFormat::kYuv422Planar, 1, {96, 50, 154, 95}},
  };
  OpenBoard board(kAnalogRgb);
  board.control.SetPicture(picture);
  for (const auto& [format, x, expected] : cases) {
    board.device->SetOutputFormat(format);
    EXPECT_EQ(board.Capture({x, 0, 2, 1}), expected) << static_cast<int>(format) << " at " << x;
  }
}

TEST(BoardFrames, NeighbouringInputsLieSideBySideWithTheirOwnGains) {
  OpenBoard board(kAnalogRgb);
  board.control.SetPictures({Plain(10), Plain(11)});
  board.control.SetPicture(Plain(200), 3);
  board.device->SelectVideoChannel(2);
  board.device->SetGain(4, 2 * kSdkUnityGain);

  board.device->SetOutputFormat(SdkOutputFormat::kThreeGreyChannels);
  EXPECT_THAT(board.Capture({0, 0, 2, 2}),
              ElementsAre(10, 10, 200, 200, 20, 20, 10, 10, 200, 200, 20, 20));
  board.device->SetOutputFormat(SdkOutputFormat::kFourGreyChannels);
  EXPECT_THAT(board.Capture({0, 0, 1, 1}), ElementsAre(11, 200, 22, 11));
  board.device->SetOutputFormat(SdkOutputFormat::kTwoGreyChannels);
  EXPECT_THAT(board.Capture({0, 0, 1, 1}), ElementsAre(10, 200));

  board.device->SelectVideoChannel(3);
  board.device->SetGain(3 | kSdkSelectRed, 2 * kSdkUnityGain);
  board.device->SetGain(3 | kSdkSelectBlue, kSdkUnityGain / 2);
  board.device->SetOutputFormat(SdkOutputFormat::kBgr);
  EXPECT_THAT(board.Capture({0, 0, 1, 1}), ElementsAre(100, 200, 255));
}

TEST(BoardFrames, AMosaicLiesInSensorCoordinates) {
  const std::pair<const char*, Bytes> cases[] = {
      {"RG", {1, 2, 2, 3}}, {"GR", {2, 1, 3, 2}}, {"BG", {3, 2, 2, 1}}, {"GB", {2, 3, 1, 2}}};
  for (const auto& [name, expected] : cases) {
    const test::ScopedVariable mosaic("QX_BOARD_MOSAIC", name);
    OpenBoard board;
    board.control.SetPicture(Row({{1, 2, 3}}));
    EXPECT_EQ(board.Capture({0, 0, 2, 2}), expected) << name;
    EXPECT_THAT(board.Capture({257, 1, 2, 2}),
                testing::ElementsAreArray(expected.rbegin(), expected.rend()));
  }
}

TEST(BoardFrames, ThePicturesOfAFileComeInTurn) {
  const auto path = test::Home() / "pictures.pnm";
  ASSERT_FALSE(os::ReplaceFile(path,
                               "P5 # a remark\n2 1\n255\n\x20\x0A"
                               "P5\n1 1\n4095\n\x0A\xBC\n"
                               "P6 1 1 65535 \x12\x34\x12\x34\x12\x34"s));
  const test::ScopedVariable picture("QX_BOARD_PICTURE", path);
  OpenBoard board;
  board.device->SetCameraTaps(kSdkTaps1x12);
  board.device->SetOutputFormat(SdkOutputFormat::kGrey16);
  const Bytes frames[] = {{0, 0x02, 0xA0, 0}, {0xBC, 0x0A, 0xBC, 0x0A}, {0x23, 0x01, 0x23, 0x01}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(board.Capture({0, 0, 2, 1}), frames[i % 3]) << i;
}

TEST(BoardFrames, TheTestSceneMovesAndUsesEveryBit) {
  OpenBoard board;
  const Bytes first = board.Capture({8, 0, 248, 250});
  EXPECT_EQ(board.Capture({0, 0, 248, 250}), first);
  EXPECT_NE(board.Capture({0, 0, 248, 250}), first);

  board.device->SetCameraTaps(kSdkTaps1x16);
  board.device->SetOutputFormat(SdkOutputFormat::kGrey16);
  const Bytes deep = board.Capture({0, 0, 248, 250});
  std::set<int> lowBytes;
  for (std::size_t i = 0; i < deep.size(); i += 2) lowBytes.insert(deep[i]);
  EXPECT_EQ(lowBytes.size(), 256u);
}

}  // namespace
}  // namespace qx::board
