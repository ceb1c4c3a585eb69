/*
 * Drives the SDK binding and its kernel interface against a simulated board that records calls and
 * can be told to fail. The fixture builds the board, an error log and the binding, but opens no
 * device until a test calls Open. A typical test then starts recording, calls the binding, and
 * compares the call texts taken from the board. Recording usually starts after Open, so that the
 * calls of the initialization table stay out of the lists. Logged messages are read back from the
 * writer's file.
 */
#include "grabber/sdk/sdk_binding.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>

#include "board/control.h"
#include "os/files.h"
#include "runtime/exceptions.h"
#include "runtime/log/log_writer.h"
#include "runtime/paths.h"

namespace qx {
namespace {

using board::CallText;
using testing::AllOf;
using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::Property;
using testing::Throws;

// Must equal the AllocFrameBuffer size in Open, because the limits of StartSnap are tested at the
// edge of that memory.
constexpr std::size_t kWindowLength = 1 << 20;

// A writer whose messages of one level can be read back.
class LevelLog {
 public:
  // Configure supplies the writer's name, so the flags file is in place before the writer is
  // built.
  explicit LevelLog(LogLevel level) : writer(Configure(level)) {}

  // What has been written since the last call.
  std::string Take() {
    // Reads the whole file again and skips what was returned before; a file that does not exist
    // yet counts as empty. If 100 bytes were taken and the file now has 140, the last 40 are
    // returned.
    const std::string all = os::ReadFile(writer.getLogFileName()).value_or("");
    return all.substr(std::exchange(taken_, all.size()));
  }

  LogMsgWriter writer;

 private:
  static std::string Configure(LogLevel level) {
    const std::string name = "level" + std::to_string(static_cast<int>(level));
    // A one followed by as many zeros as the level's number, so exactly one level is switched on:
    // number 2 gives "100".
    const std::string flags = "1" + std::string(static_cast<int>(level), '0');
    std::filesystem::create_directories(getLogPath());
    // The file describes a single writer and is replaced by each new LevelLog.
    EXPECT_FALSE(os::ReplaceFile(getLogPath() + '/' + kDebugFlagsFileName,
                                 "<DebugWriterList><DebugWriter name='" + name + "' flags='" +
                                     flags + "' outputmask='100' fileFormat='text' " +
                                     "outputfile='STDLOGDIR/" + name + "'/></DebugWriterList>"));
    return name;
  }

  std::size_t taken_ = 0;
};

// Compares the whole text, not a part of it, along with the code and the exception type.
template <typename Error>
auto Raises(int code, const std::string& text) {
  return Throws<Error>(
      AllOf(Property(&Eqx::getErrorCode, code), Property(&Eqx::getErrorString, text)));
}

class SdkBinding : public testing::Test {
 protected:
  void Open() {
    sdk_.Initialize({"[OKRAN]", "SelBoard 2", "AllocFrameBuffer 1048576", "InitBoard"});
  }

  // Needs an open device, because the address is taken from its window. The size assumes one byte
  // per pixel.
  SnapRequest Request(int width, int height, std::ptrdiff_t offset = 0) const {
    // Integer arithmetic lets a test form addresses outside the window, such as one byte before
    // it.
    const auto base = reinterpret_cast<std::uintptr_t>(sdk_.Device()->windowBase);
    return {.buffer = reinterpret_cast<void*>(base + offset),
            .size = static_cast<std::size_t>(width) * height,
            .sourceWidth = width,
            .sourceHeight = height};
  }

  // The order of these members matters: the binding uses the log's writer, so it is built after
  // the log and destroyed before it.
  board::FreshRack rack_;
  board::BoardControl board_{"OD0001"};
  LevelLog errors_{LogLevel::kError};
  CQxSDK sdk_{"qxOKRAN", errors_.writer, "okranLibInit"};
};

TEST_F(SdkBinding, AMissingLibraryOrExportIsRaised) {
  EXPECT_THAT([&] { CQxSDK("qxNowhere", errors_.writer, ""); },
              Raises<ELibraryNotFound>(-2125, "Dynamic Library qxNowhere not found on the system"));
  // The third argument names an export that the library must have; an empty one demands nothing,
  // as the next test shows.
  EXPECT_THAT([&] { CQxSDK("qxBareSdk", errors_.writer, "okranLibInit"); },
              Raises<EExportedSymbolNotFound>(
                  -2109, "The symbol okranLibInit couldn't be found in qxBareSdk.so"));
}

TEST_F(SdkBinding, OptionalExportsMayBeMissing) {
  LevelLog warnings(LogLevel::kWarning);
  const CQxSDK bare("qxBareSdk", warnings.writer, "");
  // An absent optional export costs a warning when the library is loaded. The call that needs it
  // then returns 0.
  EXPECT_THAT(warnings.Take(),
              HasSubstr("qx::CQxSDK::ResolveFunctions: 'qxGetUserE2PromData' not found in library "
                        "'qxBareSdk.so'.\n"));
  std::byte buffer[kSdkUserEepromSize];
  EXPECT_EQ(bare.GetUserEEPROMData(0, buffer), 0);
  EXPECT_EQ(sdk_.GetUserEEPROMData(0, buffer), kSdkUserEepromSize);
  EXPECT_FALSE(bare.Kernel().HasCallEntry() || bare.Kernel().HasReadEntry());

  // Taken before Open, so this kernel holds no device and does not pick one up later.
  const SdkKernel withoutDevice = sdk_.Kernel();
  Open();
  const SdkKernel withoutEntries(sdk_.Device(), {});
  board_.RecordCalls();
  // Without a device or without entry points, setters report 0, reads give no value, and nothing
  // reaches the board.
  for (const SdkKernel& kernel : {withoutDevice, withoutEntries}) {
    EXPECT_EQ(kernel.SetSerialSettings(9600), 0);
    EXPECT_EQ(kernel.ReadProperty(kSdkNodeLineCount), std::nullopt);
  }
  EXPECT_THAT(board_.TakeCalls(), IsEmpty());
}

TEST_F(SdkBinding, KeepsTheBoardTypeTracesTheTableAndClosesOnce) {
  LevelLog trace(LogLevel::kTrace);
  board_.RecordCalls({"qxCloseDevice"});
  {
    CQxSDK sdk("qxOKRAN", trace.writer, "okranLibInit");
    SdkBoardInfo info{};
    EXPECT_GT(sdk.GetBoardInfo(2, info), 0);
    EXPECT_EQ(sdk.GetBoardType(), BoardType::kOkranDigital);
    sdk.Initialize({"[OKRAN]", "SetLogDevice \"CALLBACK 0x0 0x0\"", "SelBoard 2", "InitBoard"});
  }
  // Table rows are numbered from zero, and the quotes of a row appear as # in the log.
  EXPECT_THAT(trace.Take(),
              HasSubstr("qx::CQxSDK::Initialize: IniTable(1): SetLogDevice #CALLBACK 0x0 0x0#\n"));
  EXPECT_THAT(board_.TakeCalls(), ElementsAre("qxCloseDevice()"));
}

TEST_F(SdkBinding, AFailedOpenIsRaisedAndLeavesNoDevice) {
  // Without a device the code decides: 9 gives -2102, while 7 and even 0 give -2103. With a
  // device, the text is the one the device reports, or empty if it has none.
  const struct {
    board::OpenFault fault;
    int code;
    std::string message;
  } cases[] = {
      {{.code = 9}, -2102, "no device handle(errorCode: 9)"},
      {{.code = 7}, -2103, "no device handle(errorCode: 7)"},
      {{.code = 0}, -2103, "no device handle(errorCode: 0)"},
      {{9, true, 0x8009, "busy"}, -2102, "busy"},
      {{7, true, 0x8007, std::nullopt}, -2103, ""},
  };
  board_.RecordCalls({"qxCloseDevice"});
  for (const auto& [fault, code, message] : cases) {
    board_.FailNextOpen(fault);
    EXPECT_THAT([&] { Open(); },
                Raises<EOpenDeviceFatalError>(
                    code, "Function qxOpenDevice failed! Error message: " + message));
    EXPECT_EQ(sdk_.Device(), nullptr);
    // A device that was handed back despite the fatal error must be closed again; where none came
    // back there is nothing to close.
    EXPECT_EQ(board_.TakeCalls().size(), fault.returnsDevice ? 1u : 0u);
  }
  EXPECT_THAT(errors_.Take(), HasSubstr("qx::CQxSDK::Initialize: Fatal FGDevice-Error, no device "
                                        "handle(errorCode: 7))\n"));
}

TEST_F(SdkBinding, ErrorsThatAreNotFatalAreLoggedAndCleared) {
  // The same code 7 raised in the previous test when the error word was 0x8007. With a plain 7,
  // Open succeeds and the error is logged.
  board_.FailNextOpen({7, true, 7, "slow bus"});
  Open();
  EXPECT_THAT(errors_.Take(), HasSubstr("qx::CQxSDK::Initialize: ERROR: 7 slow bus\n"));
  EXPECT_EQ(sdk_.Device()->errorWord, 0);

  // The flag is stripped before the code is logged and remembered. Checking clears the pending
  // error, so a second check gives 0, but LastError still knows 21.
  board_.FailNextCall("SetGain", kSdkErrorIsWarning | 21, "too loud");
  sdk_.SetGain(0, 1);
  EXPECT_THAT(errors_.Take(), HasSubstr("qx::CQxSDK::CheckError: Error 21 too loud\n"));
  EXPECT_STREQ(sdk_.ErrorText(), "");
  EXPECT_EQ(sdk_.CheckError(), 0);
  EXPECT_EQ(sdk_.LastError(), 21);
}

TEST_F(SdkBinding, WindowsAreSwitchedOffAndSetAnew) {
  Open();
  board_.RecordCalls();
  sdk_.SetAOI(10, 20, 100, 50);
  sdk_.SetClampWindow(-2, 30);
  sdk_.SetFieldGateWindow(5, 1);
  // Each window is first switched off with the full range 0 to 4095 and then set. Start and length
  // become the first and last position: 10 and 100 give 109, -2 and 30 give 27, 5 and 1 give 5.
  // Only the area of interest has two axes and ends with ApplyWindow.
  EXPECT_THAT(board_.TakeCalls(),
              ElementsAre("SetWindow(0, 0, 4095, 1, 32, 0)", "SetWindow(0, 10, 109, 1, 32, 1)",
                          "SetWindow(1, 0, 4095, 1, 32, 0)", "SetWindow(1, 20, 69, 1, 32, 1)",
                          "ApplyWindow()", "SetWindow(0, 0, 4095, 1, 1, 0)",
                          "SetWindow(0, -2, 27, 1, 1, 1)", "SetWindow(0, 0, 4095, 1, 8, 0)",
                          "SetWindow(0, 5, 5, 1, 8, 1)"));
}

TEST_F(SdkBinding, GainsAndFormatsBecomeTheBoardsCodes) {
  Open();
  board_.RecordCalls();
  // The word is 2048 * 10^(dB / 20), truncated and kept to 16 bits: 6 dB gives 4086, and 40 dB
  // gives 204800, of which 204800 - 3 * 65536 = 8192 remains. The board takes the channel first,
  // the binding last.
  for (auto [decibels, word] : {std::pair{0.0, 2048}, {6, 4086}, {30, 64763}, {40, 8192}}) {
    sdk_.SetGain(decibels, 2);
    EXPECT_THAT(board_.TakeCalls(), ElementsAre(CallText("SetGain", 2, word)));
  }

  const std::pair<int, std::vector<int>> formatsByCode[] = {
      {0, {0, 1}}, {18, {2, 6, 7, 8}}, {17, {3, 5}}, {16, {9}}, {13, {4, 17}}, {14, {12}}};
  for (const auto& [code, formats] : formatsByCode) {
    for (int format : formats) sdk_.SetPixelFormat(TImageBufferPixelFormat{format});
    EXPECT_EQ(board_.TakeCalls(), std::vector(formats.size(), CallText("SetOutputFormat", code)));
  }
  // Code 0 is also the fallback for unhandled formats, so only the log shows that formats 0 and 1
  // were really recognised.
  EXPECT_THAT(errors_.Take(), Not(HasSubstr("Unhandled")));

  sdk_.SetPixelFormat(ibpfMono32);
  EXPECT_THAT(board_.TakeCalls(), ElementsAre("SetOutputFormat(0)"));
  EXPECT_THAT(errors_.Take(), HasSubstr("qx::CQxSDK::SetPixelFormat: ERROR! Unhandled pixel "
                                        "format: ibpfMono32. Using 8-bit grey.\n"));
}

TEST_F(SdkBinding, StartSnapProgramsFieldsAndScaling) {
  Open();
  const struct {
    int fieldSelection;
    bool scale;
    int destinationWidth;
    int destinationHeight;
    const char* scaling;
    const char* parameters;
    board::Window lines;
  } cases[] = {
      {0, false, 4, 2, "0", "2, 1, {64, 64}, {8, 8}, {6, 6}, {1, 1}, {0, 0}", {5, 10}},
      {0, true, 8, 6, "0", "2, 1, {64, 64}, {8, 8}, {6, 6}, {1, 1}, {0, 0}", {5, 10}},
      {1, true, 4, 2, "1", "2, 2, {64, 64}, {4, 4}, {1, 1}, {1, 1}, {1, 0}", {2, 4}},
      {2, false, 0, 0, "0", "2, 2, {64, 64}, {8, 8}, {3, 3}, {1, 1}, {0, 1}", {2, 4}},
  };
  board_.RecordCalls({"SetScaling", "SetGrabParameters", "SetSnapId", "Snap"});
  for (const auto& c : cases) {
    SnapRequest request = Request(8, 6, 64);
    request.fieldSelection = c.fieldSelection;
    request.snapMode = 6;
    request.offsetY = 5;
    request.scale = c.scale;
    request.destinationWidth = c.destinationWidth;
    request.destinationHeight = c.destinationHeight;
    request.id = 1000;
    EXPECT_EQ(sdk_.StartSnap(request), 0);
    EXPECT_THAT(board_.TakeCalls(), ElementsAre(CallText("SetScaling", 0, c.scaling, 0),
                                                CallText("SetGrabParameters", c.parameters),
                                                "SetSnapId(1000)", "Snap(2)"));
    EXPECT_EQ(board_.Settings().captureLines, c.lines);
  }
}

TEST_F(SdkBinding, StartSnapRefusesWhatTheBoardCannotStore) {
  Open();
  board_.RecordCalls({"Snap"});
  // A 4 x 4 image needs 16 bytes, so it fits at 16 before the end and not at 15. An offset of 2^32
  // would look like 0 if cut to 32 bits. The heights and widths above 65535 would fit in memory,
  // so it is the dimension itself that is refused.
  for (const SnapRequest& request :
       {Request(4, 4, -1), Request(4, 4, kWindowLength - 15), Request(4, 4, kWindowLength + 4),
        Request(4, 4, std::ptrdiff_t{1} << 32), Request(4, 70000), Request(65536, 1), Request(0, 4),
        Request(4, 0)}) {
    EXPECT_EQ(sdk_.StartSnap(request), -1);
  }
  EXPECT_THAT(board_.TakeCalls(), IsEmpty());
  EXPECT_EQ(sdk_.StartSnap(Request(4, 4, kWindowLength - 16)), 0);
  EXPECT_EQ(sdk_.StartSnap(Request(4, 65535)), 0);

  // Adding 0x4000 turns the failure 0x11 into a success, but 0xE6 fails even with it. In each case
  // the error word is cleared and nothing is logged.
  for (auto [word, result] : {std::pair{0x0011, -1}, {0x4011, 0}, {0x40E6, -1}}) {
    board_.FailNextCall("Snap", word, "refused");
    EXPECT_EQ(sdk_.StartSnap(Request(4, 4)), result) << word;
    EXPECT_EQ(sdk_.Device()->errorWord, 0);
  }
  EXPECT_THAT(errors_.Take(), Not(HasSubstr("refused")));
}

TEST_F(SdkBinding, TheLastLineOfAnOddInterlacedFrameIsBlack) {
  Open();
  board_.SetPicture(board::PaintPicture(1, 1, 8, [](int, int) { return 7; }));
  const std::span memory(reinterpret_cast<std::uint8_t*>(sdk_.Device()->windowBase), 24);
  std::ranges::fill(memory, 0xEE);
  SnapRequest request = Request(4, 5);
  request.fieldSelection = SnapRequest::kInterlaced;
  SdkSnapInfo info{};
  ASSERT_EQ(sdk_.StartSnap(request), 0);
  ASSERT_EQ(sdk_.WaitForSnap(0, info), kSdkOk);

  // Five lines give two whole lines per field, so 4 * 4 = 16 bytes come from the picture. The
  // fifth line is zeroed, and the 4 bytes behind the image must stay untouched.
  std::vector<std::uint8_t> expected(16, 7);
  expected.resize(20, 0);
  expected.resize(24, 0xEE);
  EXPECT_THAT(expected, testing::ElementsAreArray(memory.data(), memory.size()));
}

TEST_F(SdkBinding, WaitForSnapGivesTheWaitsCodeOrElseTheSnaps) {
  Open();
  board_.RecordCalls({"WaitForSnap"});
  board_.CutNextFrame(1);
  sdk_.StartSnap(Request(4, 4));
  SdkSnapInfo info{};
  // This wait succeeds, so the code of the shortened snap comes through. The second finds no snap
  // to wait for and returns its own code. A timeout of 0 reaches the board as -1.
  EXPECT_EQ(sdk_.WaitForSnap(0, info), 16497);
  EXPECT_EQ(sdk_.WaitForSnap(100, info), -4055);
  EXPECT_THAT(board_.TakeCalls(), ElementsAre("WaitForSnap(-1)", "WaitForSnap(100)"));
  EXPECT_EQ(sdk_.Kernel().ReadProperty(kSdkNodeLineCount), 1);
}

TEST_F(SdkBinding, KernelCallsCarryTheirArguments) {
  Open();
  board_.RecordCalls();
  const SdkKernel kernel = sdk_.Kernel();
  // A braced list is evaluated from left to right, so the recorded calls come in this order.
  const int answers[] = {
      kernel.SetProperty(kSdkNodeLineMode, "1"), kernel.Update(), kernel.SetSerialSettings(19200),
      kernel.SetSyncTiming({1000, 312, 100, 31}), kernel.SetSyncPixelClock(15625000)};
  EXPECT_THAT(answers, Each(0));
  EXPECT_THAT(
      board_.TakeCalls(),
      ElementsAre("SetPropS(NGrab, GbLineMode, 1)", "CallFuncS(NGrab, Update, 0, 0, 0, 0, 0, 0, 0)",
                  "CallFuncS(NGrab, GclSetSerialSettings, 19200, 0, 0, 0, 0, 0, 0)",
                  "voSetTiming(0, 0, 1000, 312, 0, 0, 100, 31)",
                  "voSetPixelClock(15625000, 0, 0)"));

  board_.FailNextCall("CallFuncS", -3);
  EXPECT_EQ(kernel.SetSerialSettings(9600), -3);
  // The failed call returned the board's code and left the earlier baud rate in place.
  EXPECT_EQ(board_.Settings().baudRate, 19200);
  EXPECT_EQ(kernel.ReadProperty("NoSuchProperty"), std::nullopt);
}

TEST(SdkMessages, AreLoggedAtTheLevelOfTheirWording) {
  // "Error" outranks "warning" when a text contains both, upper or lower case does not matter, and
  // everything else is trace. In the last text, quote and ampersand become #, and %s must come out
  // as it is instead of being taken as a format.
  const std::pair<LogLevel, std::string> messages[] = {{LogLevel::kError, "Warning: an ERROR\n"},
                                                       {LogLevel::kWarning, "a WARNING\n"},
                                                       {LogLevel::kTrace, "100%s #fine#\n"}};
  for (const auto& [level, expected] : messages) {
    LevelLog log(level);
    for (const char* text : {"Warning: an ERROR\n", "a WARNING\n", "100%s \"fine&\n"}) {
      LogSdkMessage(log.writer, text);
    }
    // A null text is accepted.
    LogSdkMessage(log.writer, nullptr);
    const std::string written = log.Take();
    // Each log must hold the message of its own level and neither of the others.
    for (const auto& [otherLevel, text] : messages) {
      EXPECT_EQ(written.find(text) != std::string::npos, otherLevel == level) << written;
    }
  }
}

}  // namespace
}  // namespace qx
