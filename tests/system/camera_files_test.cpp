/*
 * Follows a camera description through its life: copied from Generic, changed, exported to an XML
 * file under the home folder, and taken up again by import or by the scan at a start. The
 * fixture's tests use Restart to lose what was not stored, while the last test runs the qxhost
 * program in separate processes. A description is known by its file name, so much here is about
 * which names are refused or passed over.
 */
#include <filesystem>
#include <fstream>

#include "system/qxhost_process.h"
#include "system/system_test.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

class CameraFiles : public SystemTest {
 protected:
  void SetUp() override { Open("OD0001"); }

  // Gives the place where Export writes and Import reads; `name` includes the class prefix, such
  // as "Digital_", and the extension.
  static fs::path File(const std::string& name) {
    return Home() / "documents/Dorskel/Qalvex acquire/CameraFiles" / name;
  }
  host::Component Description(const std::string& name) {
    return At("CameraDescriptions/Digital_" + name);
  }
};

TEST_F(CameraFiles, ExportedCopyComesBackAfterARestartAndByImport) {
  // The depth is set on Generic before the copy, so the copy takes the 12 with it; the width is
  // set on the copy alone.
  Description("Generic")["BitsPerPixel"].Set(12);
  Description("Generic")["Copy"].Run("my_cam.v2");
  Description("my_cam.v2")["ActiveVideoAoi/W"].Set(640);
  Description("my_cam.v2")["Export"].Run();

  Restart("OD0001");
  EXPECT_THAT(At("Camera/Type").ChoiceTexts(), ElementsAre("Digital_Generic", "Digital_my_cam.v2"));
  // Generic was neither exported nor saved, so its 12 bits are gone and the frame is Mono8 again.
  EXPECT_EQ(Summary(Grab()), "OK Mono8 248x250");
  Set("Camera/Type", "Digital_my_cam.v2");
  EXPECT_EQ(Summary(Grab()), "OK Mono12 640x250");
  EXPECT_EQ(At("Camera/Aoi/W").Get(kMaxValue), 640);

  const host::Component camera = Description("my_cam.v2");
  EXPECT_EQ(camera["Name"].GetText(), "my_cam.v2");
  // The 16 is only in memory; Import replaces it with the 12 from the file.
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
  // A number or no argument at all is told apart from text that makes no usable name: another
  // code, and again no copy.
  EXPECT_EQ(generic["Copy"].Call(5), kErrInvalidArgument);
  EXPECT_EQ(generic["Copy"].Call(), kErrInvalidArgument);
  EXPECT_EQ(At("CameraDescriptions").Count(), 1);
}

TEST_F(CameraFiles, CopyOntoAnExistingNameOverwritesItAndSaysSo) {
  Description("Generic")["Copy"].Run("A");
  Description("A")["BitsPerPixel"].Set(10);
  Description("Generic")["BitsPerPixel"].Set(14);
  // This code does not mean that nothing was done: the copy goes through, and A changes from 10
  // bits to Generic's 14.
  EXPECT_EQ(Description("Generic")["Copy"].Call("A"), kErrBadParameter);
  EXPECT_EQ(Description("A")["BitsPerPixel"].Get(), 14);
}

TEST_F(CameraFiles, ScanTakesOnlySoundFilesOfTheBoardsClasses) {
  Description("Generic")["Copy"].Run("B");
  Description("B")["Export"].Run();
  // All these files have the contents of Digital_B.xml, so the name alone decides. Digital_A.xml
  // passes; the others have an empty name, Generic in another case, an extension or prefix in the
  // wrong case, or the class of another board.
  for (const char* name : {"Digital_A.xml", "Digital_.xml", "Digital_GENERIC.xml", "Digital_C.XML",
                           "digital_D.xml", "CameraLink_E.xml"}) {
    fs::copy_file(File("Digital_B.xml"), File(name));
  }
  // Here the name is good but the XML breaks off; the scan must pass over it and still list the
  // rest.
  std::ofstream(File("Digital_Damaged.xml")) << "<PropList";

  Restart("OD0001");
  EXPECT_THAT(At("Camera/Type").ChoiceTexts(),
              ElementsAre("Digital_Generic", "Digital_A", "Digital_B"));
  EXPECT_EQ(At("CameraDescriptions").Count(), 3);
}

// In a new process a description comes back under the name that it was exported with, with its
// values, chosen again by the setting that chose it, and exported again into its own file. A name
// that its file could not bring back is refused when it is given.
TEST(CameraFileNames, ComeBackUnchangedInANewProcessOrAreRefused) {
  const struct {
    std::string name;
    const char* file;  // none when the name is refused
  } cases[] = {
      {"Cam.xml", nullptr},
      {"Cam.XML", nullptr},
      {"Cam.Xml", nullptr},
      {"my.cam_v2", "Digital_my.cam_v2.xml"},
      {"cam.xml.v2", "Digital_cam.xml.v2.xml"},
      {"plain", "Digital_plain.xml"},
      {"generic", nullptr},
      {"GENERIC", nullptr},
      {"old_Generic", nullptr},
  };
  for (const auto& [name, file] : cases) {
    SCOPED_TRACE(name);
    const std::string description = "CameraDescriptions/Digital_" + name;
    // The order counts: the copy must exist before it is changed, exported and chosen, and the
    // save comes last so that it stores the choice.
    Qxhost copy({"--device", "OD0001", "--call", "CameraDescriptions/Digital_Generic/Copy=" + name,
                 "--set", description + "/BitsPerPixel=12", "--call", description + "/Export",
                 "--set", "Camera/Type=Digital_" + name, "--call",
                 "Methods/SaveSettingsToDefault"});
    if (!file) {
      EXPECT_EQ(copy.Finish(), 1);
      // The whole error output is compared, so the refused copy must be the only failure reported,
      // although more arguments follow it.
      EXPECT_EQ(copy.Errors(),
                "qxhost: CameraDescriptions/Digital_Generic/Copy: '" + name +
                    "' would not come back from its file: a name may hold anything but a slash "
                    "or backslash, but may not end in '.xml' or '_Generic' in any letter case, "
                    "nor be 'Generic' in another one (code -2112)\n");
      continue;
    }
    ASSERT_EQ(copy.Finish(), 0) << copy.Errors();
    Qxhost later({"--device", "OD0001", "--get", "Camera/Type", "--get", description + "/Name",
                  "--get", description + "/BitsPerPixel", "--call", description + "/Export"});
    EXPECT_EQ(later.Finish(), 0) << later.Errors();
    // The type, the name, the depth and the 0 that Export returned, each on its own line.
    EXPECT_EQ(later.Output(), "Digital_" + name + "\n" + name + "\n12\n0\n");
    EXPECT_EQ(later.Errors(), "");
  }
  std::vector<std::string> files;
  for (const auto& entry :
       fs::directory_iterator(Home() / "documents/Dorskel/Qalvex acquire/CameraFiles")) {
    files.push_back(entry.path().filename());
  }
  // The second export of a name must have met its first file, or there would be more than three.
  // The order of a directory listing is unspecified, hence the unordered match.
  EXPECT_THAT(files, UnorderedElementsAre("Digital_my.cam_v2.xml", "Digital_cam.xml.v2.xml",
                                          "Digital_plain.xml"));
}

}  // namespace
}  // namespace qx::test
