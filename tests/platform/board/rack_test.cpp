// Board information, opening, the EEPROM, and reading back what was programmed.

#include <cstdio>
#include <filesystem>
#include <tuple>

#include "os/files.h"
#include "platform/board/open_board.h"
#include "support/scoped_variable.h"
#include "support/test_home.h"

namespace qx::board {
namespace {

using namespace std::string_literals;
using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Pair;

std::string FailureText(const OpenResult& result) {
  if (result.code == kSdkOk || !result.device) return "no explained failure";
  EXPECT_EQ(result.device->errorWord, result.code | kSdkErrorIsFatal);
  return result.device->errorText.load();
}

Bytes ReadEeprom(int slot) {
  Bytes bytes(200);
  bytes.resize(std::max(qxGetUserE2PromData(slot, 200, bytes.data()), 0));
  return bytes;
}

TEST(Rack, ListsItsBoardsAndTheirMemory) {
  std::vector<std::pair<std::string, int>> boards;
  SdkBoardInfo info{};
  for (int i = 0; qxGetBoardInfo(i, &info) > 0; ++i) {
    boards.emplace_back(info.serial, static_cast<int>(info.type));
  }
  EXPECT_THAT(boards, ElementsAre(Pair("OC0001", 215), Pair("PC0001", 223), Pair("OD0001", 211),
                                  Pair("OG0001", 212), Pair("OG0002", 218), Pair("OR0001", 214),
                                  Pair("PR0001", 222)));
  EXPECT_EQ(info.CaptureMemory(), 7 * 64u << 20);

  const test::ScopedVariable memory("QX_BOARD_MEMORY_MB", "432");
  qxGetBoardInfo(0, &info);
  EXPECT_EQ(info.CaptureMemory(), 7 * 432u << 20);

  const FreshRack rack(std::vector<BoardSpec>(16, {"", BoardType{213}}));
  EXPECT_GT(qxGetBoardInfo(15, &info), 0);
  EXPECT_STREQ(info.serial, "");
  EXPECT_EQ(info.CaptureMemory(), 9 * 432u << 20);
}

TEST(Rack, ABadVariableOrPictureFailsTheOpenWithOneText) {
  const std::string file = test::Home() / "picture";
  const struct {
    const char* variable;
    std::string value;
    std::optional<std::string> contents;
    std::string reason;
  } cases[] = {
      {"QX_BOARD_MOSAIC", "RGB", {}, "expected RG, GR, BG or GB"},
      {"QX_BOARD_FPS", "-1", {}, "expected 0 or a frame rate from 0.001 to 1000000"},
      {"QX_BOARD_FPS", "nan", {}, "expected 0 or a frame rate from 0.001 to 1000000"},
      {"QX_BOARD_MEMORY_MB", "433", {}, "expected a whole number from 8 to 432"},
      {"QX_BOARD_MEMORY_MB", "64M", {}, "expected a whole number from 8 to 432"},
      {"QX_BOARD_PICTURE", file, {}, "No such file or directory"},
      {"QX_BOARD_PICTURE", file, "", "the picture is no binary PGM or PPM"},
      {"QX_BOARD_PICTURE", file, "P2 1 1 255 7", "the picture is no binary PGM or PPM"},
      {"QX_BOARD_PICTURE", file, "P5 0 1 255 ", "the picture needs a width from 1 to 65535"},
      {"QX_BOARD_PICTURE", file, "P5 1 #", "the picture needs a height from 1 to 65535"},
      {"QX_BOARD_PICTURE", file, "P6 65535 65535 65535 x", "the picture is cut short"},
      {"QX_BOARD_PICTURE", file, "P5 1 1 255 xP5 1 1 9 x",
       "picture 2 has samples above its maximum value"},
  };
  for (const auto& [variable, value, contents, reason] : cases) {
    ASSERT_FALSE(contents && os::ReplaceFile(file, *contents));
    const test::ScopedVariable setting(variable, value);
    EXPECT_EQ(FailureText(OpenForCapture(kDigital)), variable + "="s + value + ": " + reason);
    EXPECT_FALSE(BoardControl(kDigital).IsOpen());
  }
}

TEST(Rack, ABadInitTableIsExplained) {
  EXPECT_THAT(FailureText(Open({})), HasSubstr("must start with [OKRAN]"));
  EXPECT_EQ(FailureText(Open({"[OKRAN]", "SelBoard 7", "InitBoard"})), "no board 7");
  for (const char* line : {"", "SelBoard", "SelBoard x", "Explode 1", "SetLogDevice \"FILE a\""}) {
    EXPECT_EQ(FailureText(Open({"[OKRAN]", line, "InitBoard"})), "bad command: "s + line);
  }
}

TEST(Rack, OneDeviceCapturesAndEachOpenStartsAfresh) {
  OpenBoard board;
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(board.device->windowBase) % 4096, 0u);
  EXPECT_EQ(board.device->windowLength, kWindowLength);
  EXPECT_EQ(OpenForCapture(kDigital).code, kSdkBoardInUse);
  EXPECT_TRUE(board.control.IsOpen());

  board.device->SetTriggerMode(SdkTriggerMode::kFrame);
  board.Queue(1);
  board.device.reset();
  board.device = OpenForCapture(kDigital).device;
  board.Queue(2);
  EXPECT_EQ(board.NextId(0), 2);
}

TEST(Rack, MessagesGoToTheInitTablesCallback) {
  const FreshRack rack;
  std::vector<std::string> messages;
  SdkLogCallback* callback = [](void* context, const char* message) {
    static_cast<std::vector<std::string>*>(context)->push_back(message);
  };
  char line[80];
  std::snprintf(line, sizeof line, "SetLogDevice \"CALLBACK 0x%p 0x%p\"",
                reinterpret_cast<void*>(callback), static_cast<void*>(&messages));
  BoardControl control("OC0001");
  OpenResult opened = Open({"[OKRAN]", line, "SelBoard 0", "AllocFrameBuffer 4096", "ReloadFPGA 1",
                            "SetInputBuffer 8 143000", "SetOutputBuffer 8 572000", "InitBoard"});
  control.SendLogMessage("hello");
  opened.device.reset();
  control.SendLogMessage("too late");
  EXPECT_THAT(messages, ElementsAre(HasSubstr("OC0001"), "hello"));
}

TEST(UserEeprom, IsWrittenThroughASecondOpenThatDisturbsNothing) {
  OpenBoard board;
  board.control.SetPicture(Plain(5));
  board.Queue(1);
  EXPECT_EQ(ReadEeprom(kDigital), Bytes(128, 0xFF));
  {
    const OpenResult writer = Open({"[OKRAN]", "SelBoard 2", "InitBoard"});
    ASSERT_EQ(writer.code, kSdkOk);
    writer.device->WriteUserEEPROM(0, 3, "abc");
    writer.device->WriteUserEEPROM(1, 1, "X");
    EXPECT_EQ(writer.device->errorWord, 0);
    writer.device->WriteUserEEPROM(127, 2, "no");
    EXPECT_EQ(writer.device->errorWord, kSdkBadArgument);
  }
  EXPECT_EQ(board.NextId(0), 1);

  DefineRack(StandardRack());
  Bytes expected = {'a', 'X', 'c'};
  expected.resize(128, 0xFF);
  EXPECT_EQ(ReadEeprom(kDigital), expected);
  EXPECT_THAT(ReadEeprom(kCameraLink), Each(0xFF));
}

TEST(UserEeprom, AFileThatCannotBeUsedIsAnError) {
  OpenBoard board;
  ASSERT_FALSE(os::ReplaceFile(test::Home() / "eeprom", "not a folder"));
  EXPECT_THAT(ReadEeprom(kDigital), IsEmpty());
  board.device->WriteUserEEPROM(0, 1, "a");
  EXPECT_EQ(board.device->errorWord, kSdkEepromFailed);
  EXPECT_THAT(board.device->errorText.load(), HasSubstr("OD0001.bin"));
}

TEST(BoardControl, RecordsTheCallsItIsAskedFor) {
  OpenBoard board(kAnalogRgb);
  SdkDevice* device = board.device.get();
  device->SetGain(1, 1);
  EXPECT_THAT(board.control.TakeCalls(), IsEmpty());

  board.control.RecordCalls();
  const int intervals[] = {50, 100, kSdkPulseListEnd};
  device->SetPulseSequence(2, 0x45, intervals);
  EXPECT_EQ(device->SetScanRate(14.75), 14.75);
  device->SetOutput(3, 1);
  EXPECT_EQ(qxKernelCallFunc(device, kSdkKernelSetTiming, 0, 0, 1000, 312, 0, 0, 100, 281), 0);
  qxKernelCallFunc(device, kSdkKernelSetProperty, kSdkGrabNode, kSdkNodeRgbSyncOutMode, "1");
  EXPECT_LT(qxKernelCallFunc(device, "Unknown@i"), 0);
  EXPECT_THAT(board.control.TakeCalls(),
              ElementsAre("SetPulseSequence(2, 69, {50, 100})", "SetScanRate(14.75)",
                          "SetOutput(3, 1)", "voSetTiming(0, 0, 1000, 312, 0, 0, 100, 281)",
                          "SetPropS(NGrab, GrSyncOutMode, 1)"));
  const BoardSettings settings = board.control.Settings();
  EXPECT_THAT(settings.pulseSequences, ElementsAre(Pair(2, PulseSequence{0x45, {50, 100}})));
  EXPECT_EQ(settings.outputs, 0b1000u);
  EXPECT_EQ(board.Node(kSdkNodeRgbSyncOutMode), 1);

  board.control.RecordCalls({"SetSnapId"});
  for (int id = 1; id <= 10002; ++id) {
    device->SetSnapId(id);
    device->ApplyWindow();
  }
  const std::vector<std::string> calls = board.control.TakeCalls();
  ASSERT_EQ(calls.size(), 10000u);
  EXPECT_EQ(calls.front(), "SetSnapId(3)");
}

// A wait keeps what it returned, and a wait and an abort how many snaps the board had been given,
// beside their calls' texts; the record's oldest calls go when it is full.
TEST(BoardControl, RecordsWhatEachWaitReturned) {
  OpenBoard board;
  board.control.SetPicture(Plain(1));
  board.Queue(1);
  board.control.RecordCalls({"WaitForSnap", "AbortSnap"});
  board.control.SkipNextFrame();
  board.control.CutNextFrame(3);
  board.control.StallNextFrame(2);
  board.Queue(2);
  board.Queue(3);
  board.Queue(4);
  ASSERT_EQ(board.Wait(), kSdkOk);  // snap 1
  ASSERT_EQ(board.Wait(), kSdkOk);  // snap 2 was lost, snap 3 cut
  ASSERT_EQ(board.Wait(0), kSdkTimeout);
  board.device->AbortSnap(SdkAbortMode::kOldest, 0);
  ASSERT_EQ(board.Wait(0), kSdkWaitAborted);

  const std::vector<RecordedCall> record = board.control.TakeRecord();
  ASSERT_EQ(record.size(), 5u);
  EXPECT_EQ(record[0].text, "WaitForSnap(30000)");
  EXPECT_EQ(record[2].text, "WaitForSnap(0)");
  EXPECT_EQ(record[3].text, "AbortSnap(2, 0)");
  for (const RecordedCall& call : record) ASSERT_TRUE(call.effect) << call.text;
  const std::uint64_t given = record[0].effect->snapsGiven;
  for (const RecordedCall& call : record) EXPECT_EQ(call.effect->snapsGiven, given) << call.text;
  const auto waited = [&](int call) {
    const SnapEffect& effect = *record[call].effect;
    return std::tuple(effect.result.value_or(-1), effect.info.snapId, effect.info.result,
                      effect.info.lineCount);
  };
  EXPECT_EQ(waited(0), std::tuple(kSdkOk, 1u, std::uint16_t{kSdkOk}, 4u));
  EXPECT_EQ(waited(1), std::tuple(kSdkOk, 3u, std::uint16_t{kSdkImageIncomplete}, 3u));
  EXPECT_EQ(waited(2), std::tuple(kSdkTimeout, 4u, std::uint16_t{kSdkTimeout}, 2u));
  EXPECT_FALSE(record[3].effect->result);
  EXPECT_EQ(record[4].effect->result, kSdkWaitAborted);
  EXPECT_THAT(board.control.TakeRecord(), IsEmpty());

  board.Queue(5);
  board.control.RecordCalls({"WaitForSnap"});
  for (int wait = 0; wait < 10001; ++wait) board.Wait(0);
  const std::vector<RecordedCall> full = board.control.TakeRecord();
  ASSERT_EQ(full.size(), 10000u);
  ASSERT_TRUE(full.front().effect && full.back().effect);
  EXPECT_EQ(full.front().effect->result, kSdkWaitAborted);
  EXPECT_EQ(full.front().effect->snapsGiven, given + 1);
}

TEST(BoardControl, DrivesInputsAndTheClock) {
  OpenBoard board;
  board.control.SetInputs(0b101);
  EXPECT_EQ(board.device->ReadDigitalInputs(), 0b101u);

  board.control.HoldClock(0x2'FFFF'FFFE, 1);
  EXPECT_EQ(board.device->ReadRegister(SdkRegister::kClockHigh, 0, 0), 2u);
  EXPECT_EQ(board.device->ReadRegister(SdkRegister::kClockLow, 0, 0), 0xFFFF'FFFFu);
  EXPECT_EQ(board.device->ReadRegister(SdkRegister::kClockHigh, 0, 0), 3u);
}

}  // namespace
}  // namespace qx::board
