// A refused request keeps its code, and the host learns why from the last error.
#include "system/system_test.h"

namespace qx::test {
namespace {

using testing::HasSubstr;

using RefusalReasons = SystemTest;

TEST_F(RefusalReasons, ARefusedRequestNamesItsCause) {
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
      ADD_FAILURE() << cause;
    } catch (const host::Error& error) {
      EXPECT_EQ(error.Code(), code) << cause;
      EXPECT_THAT(error.Text(), HasSubstr(cause));
    }
  }
}

}  // namespace
}  // namespace qx::test
