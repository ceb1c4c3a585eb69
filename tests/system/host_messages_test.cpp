// What qxhost and the host library tell a user who does what users get wrong.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/command/printing.h"
#include "support/scoped_variable.h"
#include "system/qxhost_process.h"
#include "system/system_test.h"

namespace qx::test {
namespace {

using testing::AllOf;
using testing::EndsWith;
using testing::HasSubstr;

// Runs qxhost once for each wrong use in the table and checks three things: it exits with 1, its
// standard error holds the expected explanation, and the message closes with the driver's error
// code. The cases on Entry0 depend on the entry that the first run below stores, so that run has
// to come before the loop.
TEST(HostMessages, QxhostSaysWhatTheDriverLeavesUnsaid) {
  // A user-data entry that its password guards, on the board.
  const std::string entry = "Device/UserData/Entries/Entry0/";
  // Creates, fills and writes the entry in a process of its own, so the later processes find it
  // stored but start without its password. An assertion, because without the stored entry the
  // cases that expect a locked Entry0 would fail for another reason.
  ASSERT_EQ(Qxhost({"--device", "OD0001", "--call", "Device/UserData/CreateUserDataEntry", "--set",
                    entry + "Name=mine", "--set", entry + "Password=secret", "--call",
                    "Device/UserData/WriteUserDataToHardware"})
                .Finish(),
            0);
  // The numbers sit just past a limit. W=3 holds no whole group of 4 pixels, and X=248 leaves 250
  // - 248 = 2, which holds none either, while Y=250 leaves 0 lines. A frame of 8000 x 8000 pixels
  // at 16 bits takes 128000000 bytes, above 67108864; at 8 bits it would take 64000000 and stay
  // below, so the case needs its BitsPerPixel step.
  const struct {
    std::vector<std::string> arguments;
    // Only a part of the message, found anywhere in standard error, so a case need not repeat the
    // name of the step or the text around it.
    const char* says;
    // Expected in the text of the message, not as the exit status, which is 1 in each of these
    // cases.
    int code;
  } cases[] = {
      // Codes that come without a text.
      {{"--device", "OD0001", "--call", "Methods/ImageRequestWaitFor=0;0"},
       "timed out after 0 ms",
       kErrWaitTimeout},
      {{"--device", "OC0001", "--call", "EventSubSystem/EventWaitFor=20;4;0;0"},
       "timed out after 20 ms",
       kErrEventTimeout},
      // The boards take a line in groups of four pixels and refuse a window that has none; the
      // frame says only "Error".
      {{"--device", "OD0001", "--set", "Camera/AoiMode=User", "--set", "Camera/Aoi/W=3", "--grab",
        "1"},
       "the capture area is empty, as Camera/Aoi/W is 3, and the board takes a width only in steps "
       "of 4 pixels",
       kErrExecutionFailed},
      {{"--device", "OC0001", "--set", "Camera/AoiMode=User", "--set", "Camera/Aoi/X=248", "--grab",
        "1"},
       "the capture area is empty, as Camera/Aoi/X is 248, which leaves 2 of the 250 pixels of "
       "CameraDescriptions/CameraLink_Generic/ActiveVideoAoi/W, and the board takes a width only "
       "in steps of 4 pixels",
       kErrExecutionFailed},
      {{"--device", "OC0001", "--set", "Camera/AoiMode=User", "--set", "Camera/Aoi/Y=250", "--grab",
        "1"},
       "the capture area is empty, as Camera/Aoi/Y is 250, which leaves none of the 250 pixels of "
       "CameraDescriptions/CameraLink_Generic/ActiveVideoAoi/H",
       kErrExecutionFailed},
      {{"--device", "OD0001", "--set", "CameraDescriptions/Digital_Generic/ActiveVideoAoi/W=2",
        "--grab", "1"},
       "the capture area is empty, as CameraDescriptions/Digital_Generic/ActiveVideoAoi/W is 2",
       kErrExecutionFailed},
      // One without pixels, of the camera's description or of the setting.
      {{"--device", "OD0001", "--set", "CameraDescriptions/Digital_Generic/ActiveVideoAoi/W=0",
        "--grab", "1"},
       "the capture area is empty, as CameraDescriptions/Digital_Generic/ActiveVideoAoi/W is 0",
       kErrExecutionFailed},
      {{"--device", "OD0001", "--set", "Camera/AoiMode=User", "--set", "Camera/Aoi/H=0", "--grab",
        "1"},
       "the capture area is empty, as Camera/Aoi/H is 0",
       kErrExecutionFailed},
      // A frame larger than the board's capture memory, 64 MiB by default.
      {{"--device", "OD0001", "--set", "CameraDescriptions/Digital_Generic/ActiveVideoAoi/W=8000",
        "--set", "CameraDescriptions/Digital_Generic/ActiveVideoAoi/H=8000", "--set",
        "CameraDescriptions/Digital_Generic/BitsPerPixel=16", "--grab", "1"},
       "'Not enough memory for the requested image' means that a frame of 8000 x 8000 pixels does "
       "not fit into the board's capture memory of 67108864 bytes "
       "(ImagingSubsystem/ImageMemoryManager/AllocatedDMAMemory_bytes): lower "
       "CameraDescriptions/Digital_Generic/ActiveVideoAoi/W or H, or "
       "CameraDescriptions/Digital_Generic/BitsPerPixel",
       kErrExecutionFailed},
      // A frame that waits for an edge that never comes.
      {{"--device", "OC0001", "--set", "Camera/TriggerMode=OnRisingEdge", "--set",
        "Camera/ImageRequestTimeout_ms=50", "--grab", "1"},
       "'Timeout' means that the wait for a frame timed out after 50 ms, as "
       "Camera/ImageRequestTimeout_ms says, and Camera/TriggerMode is 'OnRisingEdge'",
       kErrExecutionFailed},
      // A request of this mode only computes a layout, and no frame would ever come.
      {{"--device", "OD0001", "--set",
        "ImagingSubsystem/ImageRequestCtrl/Base/Mode=UpdateBufferLayout", "--grab", "1"},
       "ImagingSubsystem/ImageRequestCtrl/Base/Mode is 'UpdateBufferLayout': a request only "
       "computes the layout of its buffer, into Info/CurrentRequestLayout, and no frame comes back",
       kErrExecutionProhibited},
      // An option of the device, which it takes only while closed, and what it never takes.
      {{"--device", "OD0001", "--grab", "1", "--set", "Device/LoadSettings=NoLoad"},
       "before the device is opened, as the first step",
       kErrNoWriteRights},
      {{"--device", "OD0001", "--grab", "1", "--set", "Device/Serial=X"},
       "is read-only",
       kErrNoWriteRights},
      // What the entry's password guards, in a process that has not been given it.
      {{"--device", "OD0001", "--call", "Device/UserData/DeleteUserDataEntry=0"},
       "The entry is protected by a password: set its 'Password' to that password first",
       kErrExecutionProhibited},
      {{"--device", "OD0001", "--set", entry + "Name=other"},
       "Property 'Name' is read-only: the entry is locked until its 'Password' is set",
       kErrNoWriteRights},
      {{"--device", "OD0001", "--set", entry + "Access=Read/Write"},
       "Property 'Access' is read-only (code",
       kErrNoWriteRights},
      // Too many values.
      {{"--call", "Methods/ImageRequestWaitFor=0;0;0"}, "takes 2 argument(s)", kErrWrongParamCount},
      {{"--set", "Camera/Aoi/W=10;20"}, "holds 1 value(s)", kErrValIDOutOfBounds},
  };
  for (const auto& [arguments, says, code] : cases) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    // A new process for each case, so what one case sets in its open device is not carried into
    // the next.
    Qxhost qxhost(arguments);
    EXPECT_EQ(qxhost.Finish(), 1);
    // The code must be the very last thing on standard error, newline included, so a line printed
    // after the message fails the case as well.
    EXPECT_THAT(qxhost.Errors(),
                AllOf(HasSubstr(says), EndsWith(" (code " + std::to_string(code) + ")\n")));
  }
}

// The request's result stays OK, as the driver gives it, and the steps after the grab still run.
TEST(HostMessages, FrameNamesTheProcessingStepsThatFailedOnIt) {
  // The hints are spelled out once here because the case with both filters joins them into one
  // message.
  const std::string flatField =
      "FlatFieldFilter has no calibration: calibrate it first, with --set "
      "ImageProcessing/FlatFieldFilter/Mode=Calibrate --grab 5";
  const std::string darkCurrent =
      "DarkCurrentFilter has no calibration: calibrate it first, with --set "
      "ImageProcessing/DarkCurrentFilter/Mode=Calibrate --grab 5";
  // The last case switches FlatFieldFilter on first but expects DarkCurrentFilter first, in the
  // steps and in the hints: the order of the report does not follow the order of the arguments.
  const struct {
    std::vector<std::string> filters;  // switched on, without a calibration
    // Follows the size directly in the line of frame 0, so it brings its own leading "; ".
    std::string steps;
    std::string hint;
  } cases[] = {
      {{"FlatFieldFilter"}, "; FlatFieldFilter Failed", flatField},
      {{"DarkCurrentFilter"}, "; DarkCurrentFilter Failed", darkCurrent},
      {{"FlatFieldFilter", "DarkCurrentFilter"},
       "; DarkCurrentFilter Failed; FlatFieldFilter Failed",
       darkCurrent + "; " + flatField},
  };
  for (const auto& [filters, steps, hint] : cases) {
    SCOPED_TRACE(steps);
    std::vector<std::string> arguments = {"--device", "OD0001"};
    for (const std::string& filter : filters) {
      // Each filter adds one pair of arguments, such as --set
      // ImageProcessing/FlatFieldFilter/Mode=On. They have to stand before --grab, since the steps
      // run in the order given.
      arguments.insert(arguments.end(), {"--set", "ImageProcessing/" + filter + "/Mode=On"});
    }
    // The --get after the grab is the proof that later steps still run: its answer, 2 for the two
    // frames, is the last line that the output check expects.
    arguments.insert(arguments.end(), {"--grab", "2", "--get", "Statistics/FrameCount"});
    Qxhost qxhost(arguments);
    EXPECT_EQ(qxhost.Finish(), 1);
    // Only the start and the end are fixed, because the figures of the rate line between them
    // change from run to run.
    EXPECT_THAT(qxhost.Output(),
                AllOf(testing::StartsWith("frame 0: OK Mono8 248x250" + steps + "\nframe 1: OK"),
                      EndsWith(" frames/s)\n2\n")));
    // Compared as a whole, so the hint must come once for the grab and not once for each of the
    // two frames.
    EXPECT_EQ(qxhost.Errors(), "qxhost: --grab: 2 of 2 frames had a processing step that failed: " +
                                   hint + " (code " + std::to_string(kErrExecutionFailed) + ")\n");
  }
}

// The driver's own reason for a frame that is only "Error".
TEST(HostMessages, DriverLogSaysThatTheCaptureAreaIsEmpty) {
  // Has to be set before qxhost starts, as a child process gets its environment at the start.
  const ScopedVariable debugOutput("QX_DEBUG_OUTPUT", "1");
  Qxhost qxhost({"--device", "OD0001", "--set",
                 "CameraDescriptions/Digital_Generic/ActiveVideoAoi/W=0", "--grab", "1"});
  EXPECT_EQ(qxhost.Finish(), 1);
  // The 0 is the width set above, and 250 is the height, which the test leaves alone.
  EXPECT_THAT(qxhost.Errors(),
              AllOf(HasSubstr("The capture area of request 0 is empty (0 x 250 pixels)"),
                    testing::Not(HasSubstr("Internal error"))));
}

// As a user who may not write QX_HOME, which does not keep the driver from starting.
TEST(HostMessages, SaveThatCannotMakeItsFolderSaysWhy) {
  const std::filesystem::path home = Home() / "read-only";
  std::filesystem::create_directory(home);
  // Leaves reading and entering but no writing, for the owner as for others, so the refusal holds
  // whether or not the unprivileged user owns the folder. Entering must stay allowed, or paths
  // below the folder could not even be looked up.
  std::filesystem::permissions(
      home, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  GiveToUnprivilegedUser(Home());
  const ScopedVariable readOnlyHome("QX_HOME", home.string());
  // The folder named in the message is the topmost one that could not be made. For
  // docs/all/tree.xml that is docs and not docs/all, because making the path already stops at
  // docs.
  const struct {
    std::vector<std::string> steps;
    std::filesystem::path folder;  // the first that is missing
  } saves[] = {
      {{"--call", "CameraDescriptions/Digital_Generic/Copy=MyCam", "--call",
        "CameraDescriptions/Digital_MyCam/Export"},
       home / "documents"},
      {{"--call", "Methods/SaveDocFile=" + (home / "docs/all/tree.xml").string()}, home / "docs"},
  };
  for (const auto& [steps, folder] : saves) {
    SCOPED_TRACE(steps.back());
    std::vector<std::string> arguments = {"--device", "OD0001"};
    arguments.insert(arguments.end(), steps.begin(), steps.end());
    // Needs the unprivileged user: root passes over permission bits, so the folders would be made
    // and nothing would fail.
    Qxhost qxhost(arguments, RunAs::kUnprivileged);
    EXPECT_EQ(qxhost.Finish(), 1);
    EXPECT_THAT(qxhost.Errors(),
                HasSubstr("the folder '" + folder.string() + "' can't be made: Permission denied"));
  }
}

// Each names what the user sets and the system's reason, and its code once.
TEST(HostMessages, MessagesNameWhatTheUserSetsAndTheSystemsReason) {
  GiveToUnprivilegedUser(Home());
  const std::filesystem::path shut = Home() / "shut";
  std::filesystem::create_directory(shut);
  // Octal 0555 lets everyone read and enter but nobody write, so neither a folder nor a file can
  // be made inside.
  std::filesystem::permissions(shut, std::filesystem::perms(0555));
  const struct {
    std::vector<std::string> arguments;
    std::string says;  // all of the message after "qxhost: "
    // Makes the shut folder the QX_HOME of the run, for the cases in which the driver itself picks
    // the place to save. The SaveDocFile case leaves it false, as its path already leads into the
    // shut folder; that folder exists, so the complaint is about the file and not about a folder.
    bool inShutHome = false;
  } cases[] = {
      {{"--device", "OD0001", "--set", "ImagingSubsystem/ImageRequestCtrl/Base/RequestToUse=99",
        "--grab", "1"},
       "--grab: ImagingSubsystem/ImageRequestCtrl/Base/RequestToUse is 99, which names no request: "
       "set it below System/RequestCount, or to -1 to let the driver choose (code -2116)"},
      {{"--device", "OD0001", "--call", "Methods/ImageRequestSingle=-1"},
       "Methods/ImageRequestSingle: There is no request control -1: "
       "ImagingSubsystem/ImageRequestCtrl holds 1, numbered from 0 (code -2020)"},
      {{"--device", "OD0001", "--set",
        "System/MemoryInit/MemoryInitPatternFileName=" + (Home() / "absent.raw").string(), "--call",
        "System/MemoryInit/MemoryInitPatternLoad"},
       "System/MemoryInit/MemoryInitPatternLoad: Failed to load memory init pattern(file name: '" +
           (Home() / "absent.raw").string() +
           "'): No such file or directory; set MemoryInitPatternFileName to a plain file that "
           "holds the pattern (code -2143)"},
      {{"--device", "OD0001", "--call", "Methods/SaveSettingsToDefault"},
       "Methods/SaveSettingsToDefault: Failed to save settings to qxOKRAN(1/1). Message: Can't "
       "access data 'qxOKRAN': the folder '" +
           (shut / "registry").string() + "' can't be made: Permission denied (code -2025)",
       true},
      {{"--device", "OD0001", "--call", "Methods/SaveSystemToDefault"},
       "Methods/SaveSystemToDefault: Failed to save system settings to qxOKRAN_SYS. Message: Can't "
       "access data 'qxOKRAN_SYS': the folder '" +
           (shut / "registry").string() + "' can't be made: Permission denied (code -2025)",
       true},
      {{"--device", "OD0001", "--call", "Methods/SaveDocFile=" + (shut / "tree.xml").string()},
       "Methods/SaveDocFile: Failed to store doc file to " + (shut / "tree.xml").string() +
           ". Message: Can't access data '" + (shut / "tree.xml").string() +
           "': Permission denied (code -2025)"},
  };
  for (const auto& [arguments, says, inShutHome] : cases) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    // Lives for one pass of the loop and is set before the process starts, so the shut home of one
    // case does not reach the next.
    const ScopedVariable home("QX_HOME", (inShutHome ? shut : Home()).string());
    Qxhost qxhost(arguments, RunAs::kUnprivileged);
    EXPECT_EQ(qxhost.Finish(), 1);
    // The whole of standard error is compared, so a code given twice or an extra line fails the
    // case.
    EXPECT_EQ(qxhost.Errors(), "qxhost: " + says + "\n");
  }
}

// Run by the shell, whose standard error the test reads.
TEST(HostMessages, AStandardOutputThatTakesNothingSaysWhy) {
  // The link leads to the running test program, and only the last part of its path is replaced, so
  // qxhost has to lie in the same folder as the tests.
  const auto qxhost = std::filesystem::read_symlink("/proc/self/exe").replace_filename("qxhost");
  // The order of the redirections matters. 2>&1 first sends standard error to the pipe, and only
  // then does standard output move to /dev/full, where each write fails for lack of space. The
  // other way round both would go to /dev/full and the test would read nothing. The single quotes
  // keep a path with spaces in one piece.
  FILE* const pipe = popen(("'" + qxhost.string() + "' --list 2>&1 >/dev/full").c_str(), "r");
  ASSERT_TRUE(pipe);
  std::string errors;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) errors += buffer;
  // pclose waits for the shell and gives a wait status, not an exit code. The next line decodes it
  // and turns an end by a signal into -1, which cannot pass for the expected 1.
  const int status = pclose(pipe);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
  EXPECT_EQ(errors, "qxhost: cannot write to standard output: No space left on device\n");
}

// The line of the grab tells that the device is open and the interrupt is caught.
TEST(HostMessages, FirstInterruptEndsAWaitWithoutEnd) {
  // The serial of a board and a call whose first argument, the timeout, is -1, so that only the
  // interrupt can end it.
  const std::array<std::string, 2> waits[] = {
      {"OD0001", "Methods/ImageRequestWaitFor=-1;0"},
      {"OC0001", "EventSubSystem/EventWaitFor=-1;4;0;0"},  // the event is not switched on
  };
  for (const auto& [serial, call] : waits) {
    SCOPED_TRACE(call);
    Qxhost qxhost(
        {"--device", serial, "--grab", "1:" + (Home() / "frame.raw").string(), "--call", call});
    ASSERT_TRUE(qxhost.AwaitLine("frame 0: OK"));
    // The line of the grab appears before the call begins. Waiting until the process sleeps as
    // well makes the interrupt arrive during the wait and not between the two steps.
    ASSERT_TRUE(qxhost.AwaitAsleep());
    qxhost.Interrupt();
    // An exit status of 1 shows that qxhost ended by itself in order, and the output check below
    // that the finished grab was still reported.
    EXPECT_EQ(qxhost.Finish(), 1);
    EXPECT_EQ(qxhost.Errors(), "qxhost: interrupted\n");
    // The call has no result to print.
    EXPECT_THAT(qxhost.Output(), testing::MatchesRegex("frame 0: OK [^\n]*\n1 frames in [^\n]*\n"));
  }
}

using HostLibrary = SystemTest;

TEST_F(HostLibrary, AListWithoutBoardsSaysSoOnStandardError) {
  // Replaces the boards by none and has to stand before the devices are listed.
  const board::FreshRack empty(std::vector<board::BoardSpec>{});
  std::ostringstream out, errors;
  // Called directly with two streams, so the test can tell them apart: the list stays empty, and
  // the remark goes only to the error stream.
  PrintDevices(out, errors, Plugin().Devices());
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(errors.str(), "qxhost: no boards were found\n");
}

TEST_F(HostLibrary, SecondOpenSaysTheDeviceIsOpenAndLeavesTheFirstAtWork) {
  Open("OD0001");
  // Wrapped in a lambda because the matcher has to make the call itself to catch what it throws.
  // It checks the type of the exception along with its text.
  EXPECT_THAT([&] { Plugin().Open("OD0001"); },
              testing::ThrowsMessage<host::Error>(
                  HasSubstr("OD0001: The device is already open in this process")));
  // The first open must still deliver frames after the refusal. Closing, opening and grabbing once
  // more then shows that the refused attempt does not keep the device occupied.
  EXPECT_TRUE(Grab().IsOk());
  Close();
  Open("OD0001");
  EXPECT_TRUE(Grab().IsOk());
}

}  // namespace
}  // namespace qx::test
