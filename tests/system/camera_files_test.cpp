#include <filesystem>
#include <fstream>

#include "system/system_test.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;

class CameraFiles : public SystemTest {
 protected:
  void SetUp() override { Open("OD0001"); }

  static fs::path File(const std::string& name) {
    return Home() / "documents/Dorskel/Qalvex acquire/CameraFiles" / name;
  }
  host::Component Description(const std::string& name) {
    return At("CameraDescriptions/Digital_" + name);
  }
};

TEST_F(CameraFiles, ExportedCopyComesBackAfterARestartAndByImport) {
  Description("Generic")["BitsPerPixel"].Set(12);
  Description("Generic")["Copy"].Run("my_cam.v2");
  Description("my_cam.v2")["ActiveVideoAoi/W"].Set(640);
  Description("my_cam.v2")["Export"].Run();

  Restart("OD0001");
  EXPECT_THAT(At("Camera/Type").ChoiceTexts(), ElementsAre("Digital_Generic", "Digital_my_cam.v2"));
  EXPECT_EQ(Summary(Grab()), "OK Mono8 248x250");
  Set("Camera/Type", "Digital_my_cam.v2");
  EXPECT_EQ(Summary(Grab()), "OK Mono12 640x250");
  EXPECT_EQ(At("Camera/Aoi/W").Get(kMaxValue), 640);

  const host::Component camera = Description("my_cam.v2");
  EXPECT_EQ(camera["Name"].GetText(), "my_cam.v2");
  camera["BitsPerPixel"].Set(16);
  camera["Import"].Run();
  EXPECT_EQ(camera["BitsPerPixel"].Get(), 12);
  fs::remove(File("Digital_my_cam.v2.xml"));
  EXPECT_EQ(camera["Import"].Call(), kErrFileAccess);
  EXPECT_THAT(host::LastErrorText(kErrFileAccess),
              HasSubstr("Digital_my_cam.v2.xml: No such file or directory"));
}

TEST_F(CameraFiles, GenericIsNeverStoredAndNoNameLeavesTheFolder) {
  const host::Component generic = Description("Generic");
  EXPECT_EQ(generic["Export"].Call(), kErrExecutionProhibited);
  EXPECT_THAT(host::LastErrorText(kErrExecutionProhibited), HasSubstr("export a copy"));
  EXPECT_EQ(generic["Import"].Call(), kErrExecutionProhibited);
  EXPECT_FALSE(fs::exists(File("Digital_Generic.xml")));

  for (const char* name : {"", "a/../../x", "..\\x"}) {
    EXPECT_EQ(generic["Copy"].Call(name), kErrBadParameter) << name;
  }
  EXPECT_EQ(generic["Copy"].Call(5), kErrInvalidArgument);
  EXPECT_EQ(generic["Copy"].Call(), kErrInvalidArgument);
  EXPECT_EQ(At("CameraDescriptions").Count(), 1);
}

TEST_F(CameraFiles, CopyOntoAnExistingNameOverwritesItAndSaysSo) {
  Description("Generic")["Copy"].Run("A");
  Description("A")["BitsPerPixel"].Set(10);
  Description("Generic")["BitsPerPixel"].Set(14);
  EXPECT_EQ(Description("Generic")["Copy"].Call("A"), kErrBadParameter);
  EXPECT_EQ(Description("A")["BitsPerPixel"].Get(), 14);
}

TEST_F(CameraFiles, ScanTakesOnlySoundFilesOfTheBoardsClasses) {
  Description("Generic")["Copy"].Run("B");
  Description("B")["Export"].Run();
  for (const char* name : {"Digital_A.xml", "Digital_.xml", "Digital_GENERIC.xml", "Digital_C.XML",
                           "digital_D.xml", "CameraLink_E.xml"}) {
    fs::copy_file(File("Digital_B.xml"), File(name));
  }
  std::ofstream(File("Digital_Damaged.xml")) << "<PropList";

  Restart("OD0001");
  EXPECT_THAT(At("Camera/Type").ChoiceTexts(),
              ElementsAre("Digital_Generic", "Digital_A", "Digital_B"));
  EXPECT_EQ(At("CameraDescriptions").Count(), 3);
}

}  // namespace
}  // namespace qx::test
