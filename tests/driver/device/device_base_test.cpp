#include "driver/device/device_base.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "host/component.h"
#include "runtime/paths.h"
#include "runtime/property/property_builder.h"
#include "runtime/property/scopes.h"
#include "support/scoped_variable.h"
#include "support/test_home.h"

namespace qx {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr char kFolderVariable[] = "QALVEX_DADURIR_FEATURES_FILE_DIR";

struct Board : DeviceBase {
  using DeviceBase::DeviceBase;
  std::string GetFamilyName() const override { return "Fam"; }
  host::Component operator[](std::string_view path) const {
    return host::Component{GetDeviceListHandle().Handle()}[path];
  }
};

std::vector<std::string> WritableEntries(const Board& board) {
  std::vector<std::string> names;
  for (const CComponentRef entry : board.GetDeviceListHandle().Entries()) {
    if (entry.Flags() & kWritable) names.push_back(entry.Name());
  }
  return names;
}

class DeviceEntry : public testing::Test {
 protected:
  const OwnedComponent devices_{AddList(kRootList, {.name = "Devices"})};
  const DeviceDescription description_{.product = "Prod",
                                       .family = "Fam",
                                       .serial = "AB0001",
                                       .deviceID = 7,
                                       .deviceClass = DeviceClass::kFrameGrabber};
};

TEST_F(DeviceEntry, PublishesItsIdentityAtFixedPositions) {
  const Board board(devices_, description_);
  std::vector<std::string> entries;
  for (const host::Component entry : host::Component{devices_.Handle()}["AB0001"].Entries()) {
    entries.push_back(std::to_string(IndexOf(entry.Handle())) + ' ' + entry.Name() + '=' +
                      entry.GetText());
  }
  EXPECT_THAT(entries,
              ElementsAre("0 DeviceClass=FrameGrabber", "1 Family=Fam", "2 Product=Prod",
                          "3 Capabilities=None", "4 Serial=AB0001", "5 State=Present",
                          "6 DeviceID=7", "7 DeviceVersion=Unknown", "8 FirmwareVersion=0",
                          "9 LoadSettings=Auto", "10 AutoLoadSettingOrder=AB0001;Prod;Fam;Default",
                          "11 InterfaceLayout=DeviceSpecific",
                          "12 CustomDataDirectory=", "13 DriverLib=", "14 DefaultRequestCount=4",
                          "15 ResultQueueCount=1", "16 AllowUnrecommendedFeatures=No",
                          "17 AcquisitionStartStopBehaviour=Default",
                          "18 UserControlledImageProcessingEnable=No",
                          "20 HWUpdateResult=No update has been performed so far"));
  EXPECT_EQ(board["DeviceClass"].Get(), 3);
  EXPECT_EQ(board["DefaultRequestCount"].Describe().max, "32767");
  EXPECT_EQ(board["ResultQueueCount"].Describe().max, "32");
}

TEST_F(DeviceEntry, OnlyTheOpenTimeOptionsAreLockedAndUnlocked) {
  Board board(devices_, description_);
  board.SetConfigFeaturesReadOnly(true);
  board.SetConfigFeaturesReadOnly(true);
  EXPECT_THAT(WritableEntries(board), IsEmpty());
  board.SetConfigFeaturesReadOnly(false);
  EXPECT_THAT(WritableEntries(board),
              ElementsAre("LoadSettings", "InterfaceLayout", "CustomDataDirectory",
                          "DefaultRequestCount", "ResultQueueCount", "AllowUnrecommendedFeatures",
                          "AcquisitionStartStopBehaviour", "UserControlledImageProcessingEnable"));
}

TEST_F(DeviceEntry, LogWriterHasThePaddedNameOnlyWhereThatIsConfigured) {
  fs::create_directories(getLogPath());
  std::ofstream(fs::path(getLogPath()) / kDebugFlagsFileName)
      << "<DebugWriterList><DebugWriter name='Fam-007' flags='0' outputmask='0'/>"
         "</DebugWriterList>";
  const auto writerOf = [&](const char* serial, int id, const char* given) {
    return Board(devices_,
                 {.family = "Fam", .serial = serial, .deviceID = id, .logWriterName = given})
        .Log()
        .getName();
  };
  EXPECT_EQ(writerOf("A", 7, ""), "Fam-007");
  EXPECT_EQ(writerOf("B", 8, ""), "Fam8");
  EXPECT_EQ(writerOf("C", 7, "Given"), "Given");
}

TEST_F(DeviceEntry, VariableWinsOverCustomDirectoryWhichWinsOverDataDirectory) {
  const Board board(devices_, description_);
  const test::ScopedVariable empty(kFolderVariable, "");
  EXPECT_EQ(board.GetFeaturesFilePath(), getDataPath() + "/features.xml");
  EXPECT_EQ(board.GetCameraFilesDirectory(), getCameraFilesPath());

  const std::string custom = test::Home();
  board["CustomDataDirectory"].Set(custom);
  EXPECT_EQ(board.GetCameraFilesDirectory(), custom + "/camerafiles");
  EXPECT_FALSE(board.HasFeaturesFile());
  std::ofstream(custom + "/features.xml").flush();
  EXPECT_TRUE(board.HasFeaturesFile());

  const test::ScopedVariable set(kFolderVariable, "elsewhere\\");
  EXPECT_EQ(board.GetFeaturesFilePath(), "elsewhere\\features.xml");
  EXPECT_FALSE(board.HasFeaturesFile());
}

TEST_F(DeviceEntry, FolderTooLongForTheFileNameHasNoFeaturesFile) {
  const Board board(devices_, description_);
  const test::ScopedVariable unset(kFolderVariable, std::nullopt);
  const std::string longest(243, '/');  // the root folder, which exists
  EXPECT_EQ(DeviceBase::GetFeaturesFilePath(longest), longest + "features.xml");
  board["CustomDataDirectory"].Set(longest + '/');
  EXPECT_EQ(board.GetFeaturesFilePath(), longest + '/');
  EXPECT_FALSE(board.HasFeaturesFile());
}

}  // namespace
}  // namespace qx
