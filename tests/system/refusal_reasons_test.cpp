// A refused request keeps its code, and the host learns why from the last error.
#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

#include "system/system_test.h"

namespace qx::test {
namespace {

using testing::HasSubstr;

using RefusalReasons = SystemTest;

// Run reports a refusal by throwing host::Error, so code and text are both read from the
// exception. The test of methods further down uses Call, which returns the code, and asks for the
// text separately.
TEST_F(RefusalReasons, ARefusedRequestNamesItsCause) {
  // Three rows ask for an impossible size: a width of -8, or 100000 by 100000, which at one byte a
  // pixel is already 10^10 bytes, more than 32 bits can count. The last row pairs a pixel format
  // with a filter that does not take it.
  const struct {
    const char* serial;
    Values settings;
    int code;
    const char* cause;
  } cases[] = {
      {"OD0001",
       {{"CameraDescriptions/Digital_Generic/ActiveVideoAoi/W", "-8"}},
       kErrInternal,
       "larger than this buffer can store"},
      {"OD0001",  // on no board
       {{"CameraDescriptions/Digital_Generic/ActiveVideoAoi/W", "100000"},
        {"CameraDescriptions/Digital_Generic/ActiveVideoAoi/H", "100000"}},
       kErrInternal,
       "larger than this buffer can store"},
      {"OD0001",
       {{"CameraDescriptions/Digital_Generic/ActiveVideoAoi/W", "-8"},
        {"ImagingSubsystem/ImageRequestCtrl/Base/Mode", "UpdateBufferLayout"}},
       kErrInternal,
       "larger than this buffer can store"},
      {"OC0001",
       {{"CameraDescriptions/CameraLink_Generic/Format", "RGB"},
        {"Camera/PixelFormat", "RGB888Packed"},
        {"ImageProcessing/DarkCurrentFilter/Mode", "Calibrate"}},
       kErrInvalidArgument,
       "Format ibpfRGB888Packed is not supported by filter DarkCurrent"},
  };
  for (const auto& [serial, settings, code, cause] : cases) {
    Open(serial);
    Set(settings);
    try {
      At("Methods/ImageRequestSingle").Run(0);
      // Reached only when the request was taken. The failure is recorded without leaving the loop,
      // so the remaining rows still run.
      ADD_FAILURE() << cause;
    } catch (const host::Error& error) {
      EXPECT_EQ(error.Code(), code) << cause;
      EXPECT_THAT(error.Text(), HasSubstr(cause));
    }
  }
}

TEST_F(RefusalReasons, ARefusedMethodNamesItsCause) {
  Open("OC0001");
  const host::Component request = At("ImagingSubsystem/Requests/Entry 0");
  const host::Component image = request["Image"];
  // A refused buffer leaves the request being configured.
  const auto unlockWith = [&](std::size_t size) {
    // Static, because the address stored in Data must stay valid after the lambda has returned.
    static std::array<std::uint8_t, 64> memory;
    // The row with 64 runs after the refused row with 0, so it finds the request still open and
    // skips this call.
    if (request["State"].GetText() != "BeingConfigured") {
      At("Methods/ImageRequestConfigure").Run(0);
    }
    image["MemoryMode"].SetText("User");
    // The argument only chooses the pointer, since Size is 0 either way: unlockWith(0) is refused
    // for its null address, unlockWith(64) has a real address and is refused for its size.
    image["Data"].Set(size ? memory.data() : nullptr);
    image["Size"].Set(0);
    return At("Methods/ImageRequestUnlock").Call(0);
  };
  // Without `content` no file is written.
  const auto importLut = [&](const char* mode, const std::string& name,
                             const char* content = nullptr) {
    const host::Component lut = At("ImageProcessing/LUTOperations/LUTs/LUT-0");
    Set("ImageProcessing/LUTOperations/LUTMode", mode);
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before Import reads it.
    if (content) std::ofstream(Home() / name) << content;
    // An empty name is passed on as it is; joined to Home() it would name the directory instead.
    lut["FileName"].Set(name.empty() ? name : (Home() / name).string());
    return lut["Import"].Call();
  };
  const struct {
    // Held as functions so that each call is made in the loop, in the order of the rows, and not
    // while the table is built.
    std::function<std::intptr_t()> call;
    int code;
    const char* cause;
  } cases[] = {
      {[&] { return unlockWith(0); }, kErrUserBufferNull,
       "Invalid user buffer assigned to request number 0"},
      {[&] { return unlockWith(64); }, kErrUserBufferSize, "request number 0 has size 0"},
      {[&] {
         return At("ImageProcessing/DefectivePixelsFilter/DefectivePixelReadFromDevice").Call();
       },
       kErrNotAvailable, "does not store defective pixels"},
      {[&] { return At("EventSubSystem/EventUpdateData").Call(4, 0, 0); }, kErrBadParameter,
       "Event type 4 is not registered or not switched on"},
      {[&] { return At("CameraDescriptions/CameraLink_Generic/Copy").Call(5); },
       kErrInvalidArgument, "needs a name"},
      {[&] { return At("Device/UserData/DeleteUserDataEntry").Call("0"); }, kErrBadParameter,
       "must be an int"},
      {[&] {
         // Armed within the row, directly before the write that has to meet the failure.
         Board().FailNextCall("WriteUserEEPROM", kSdkEepromFailed, "cannot write");
         return At("Device/UserData/WriteUserDataToHardware").Call();
       },
       kErrInternal, "The EEPROM could not be written"},
      {[&] { return At("Methods/LoadDocFile").Call(); }, kErrBadParameter,
       "No parameters specified"},
      {[&] { return importLut("Gamma", "good.csv", "1;2\n"); }, kErrExecutionFailed,
       "LUT mode Gamma does not support file imports"},
      {[&] { return importLut("Interpolated", ""); }, kErrBadParameter,
       "Not input file name specified"},
      {[&] { return importLut("Interpolated", "good.txt", "1;2\n"); }, kErrBadParameter,
       "Invalid file type. Supported file extensions: .csv"},
      {[&] { return importLut("Interpolated", "missing.csv"); }, kErrFileNotFound,
       "missing.csv: No such file or directory; set FileName to a .csv file that can be read"},
      {[&] { return importLut("Interpolated", "short.csv", "1;2\n5\r\n"); }, kErrInvalidFileContent,
       "Strange line in file detected: 5(not enough data)"},
      {[&] { return importLut("Interpolated", "large.csv", "1;2\n256;4\n"); }, kErrValTooLarge,
       "'InputValues'"},
  };
  for (const auto& [call, code, cause] : cases) {
    // The call must come first: the text below is that of the error it has just left behind.
    EXPECT_EQ(call(), code) << cause;
    EXPECT_THAT(host::LastErrorText(code), HasSubstr(cause));
  }
}

}  // namespace
}  // namespace qx::test
