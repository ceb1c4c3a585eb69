/*
 * Opens drivers on a test device and checks them from the host's side, through the property lists
 * they publish. TestDriver supplies a driver that can capture, while BareDriver stops after the
 * base constructor, so that construction, failure and deletion can be observed on their own. A
 * driver's lists enter kRootList when it is constructed and leave it when it is deleted or its
 * construction fails.
 */
#include <gmock/gmock.h>

#include <cstdint>

#include "fixtures/host_view.h"
#include "fixtures/test_driver.h"
#include "qx/prop_handling.h"

namespace qx::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Only the first stage of the construction.
struct BareDriver : CDriver {
  explicit BareDriver(DeviceBase& device) : CDriver(device) {}
  using CDriver::InitImagingSubsystem;
};

TEST(Driver, OpensWithItsListsInPlaceAndCaptures) {
  TestDriver driver;
  EXPECT_EQ(driver["Info/State"].GetText(), "Present");
  EXPECT_EQ(driver["System/RequestCount"].Get(), 4);
  EXPECT_EQ(driver.Control()["Setting"].GetText(), "Base");
  EXPECT_EQ(driver.Lists().driverData.GetInfoString(InfoItem::kContentText), "TestFamily data");
  EXPECT_THAT(ShownNames(driver["System/ImageProcessingControl"]),
              ElementsAre("ImageProcessingOptimization"));
  EXPECT_THAT(driver["Info/RecommendedListsForUIs"].GetAll<std::string>(),
              ElementsAre("ImagingSubsystem/Setting", "ImagingSubsystem/ImageRequestCtrl", "Info",
                          "Statistics", "System"));
  UParam maxValueCount;
  ASSERT_EQ(qxPropGetComponentInfo(driver["Info/RecommendedListsForUIs"].Handle(),
                                   InfoItem::kMaxValueCount, nullptr, 0, &maxValueCount),
            kNoError);
  // The reported maximum is 1 although the read above yields five values, so this number does not
  // tell how many values a read returns.
  EXPECT_EQ(maxValueCount.value.As<std::int64_t>(), 1);

  // Each index counts within the direct parent: Methods is entry 3 of the driver's list,
  // GetInstance@p entry 4 of Methods. An entry inserted ahead of one of these shifts it and fails
  // the loop below.
  const std::pair<const char*, int> kPositions[] = {
      {"ImagingSubsystem", 0},
      {"ImagingSubsystem/Requests", 2},
      {"Methods", 3},
      {"Methods/GetInstance@p", 4},
      {"Methods/ImageRequestWaitFor@iii", 10},
      {"Statistics", 4},
      {"Statistics/QueueTime_s", 12},
      {"System", 5},
      {"Info", 6},
      {"Info/CurrentRequestLayout", 7},
      {"Info/LogFile", 9},
      {"DeviceSpecificData", 8},
  };
  for (const auto& [path, index] : kPositions) EXPECT_EQ(IndexOf(driver[path].Handle()), index);

  TestImage picture = TestImage::Noise(ibpfRGB888Packed, 33, 7);
  picture.attributes[kAttrOffsetX] = 5;
  driver.Camera().SetImage(picture);
  ASSERT_EQ(driver.Capture(), 0);
  EXPECT_EQ(driver.ResultOf(0), "OK");
  EXPECT_TRUE(driver.ImageOf(0) == picture);
  EXPECT_EQ(driver.Request(0)["Image/OffsetX"].Get(), 5);
}

TEST(Driver, HoldsTheDevicesOptionsUntilItIsDeletedThroughItsHandle) {
  TestDeviceEntry entry;
  const host::Component option{entry.Entry(device_entry::kResultQueueCount).Handle()};
  // Nothing here owns the driver after release(): DeleteDriverInstance destroys it below, given
  // the handle of its list.
  CDriver* const driver = std::make_unique<BareDriver>(entry).release();
  const host::Component data{driver->Lists().driverData.Handle()};
  EXPECT_EQ(data["Methods/GetInstance"].Call(), reinterpret_cast<std::intptr_t>(driver));
  EXPECT_EQ(data["Info/State"].GetText(), "Absent");
  EXPECT_EQ(data["Methods/ImageRequestReset"].Call(0, 0), -2122);

  // A second open fails, and takes nothing of the first with it.
  EXPECT_THROW(BareDriver{entry}, Eqx);
  // The option is locked while a driver is open, and must still be locked after the failed second
  // open.
  EXPECT_EQ(CodeOf([&] { option.Set(2); }), -2004);
  EXPECT_TRUE(kRootList.HasChild("TD0001") && kRootList.HasChild("TD0001Invisible"));

  // A handle from inside the driver's list is refused; the list itself has to be named.
  EXPECT_THROW(DeleteDriverInstance(data["Info"].Handle()), Eqx);
  EXPECT_EQ(DeleteDriverInstance(data.Handle()), 0);
  EXPECT_FALSE(kRootList.HasChild("TD0001") || kRootList.HasChild("TD0001Invisible"));
  EXPECT_EQ(CodeOf([&] { option.Set(2); }), 0);
}

TEST(Driver, FailedConstructionLeavesNoListAndReportsItsCode) {
  TestDeviceEntry entry;
  entry.GetDeviceListHandle().RemoveEntry(device_entry::kDefaultRequestCount);
  // Counted after the device entry exists, so that a difference can come only from the driver's
  // constructor.
  const int listsBefore = kRootList.EntryCount();
  try {
    BareDriver driver(entry);
    FAIL();
  } catch (const Eqx& error) {
    EXPECT_THAT(host::LastErrorText(error.getErrorCode()),
                HasSubstr("Exception while setting up the driver instance: "));
  }
  EXPECT_EQ(kRootList.EntryCount(), listsBefore);
}

TEST(Driver, KeepsCalibrationRecordsInTheImagingSubsystemByDefault) {
  TestDeviceEntry entry;
  BareDriver driver(entry);
  driver.InitImagingSubsystem(5, {});
  const std::vector<std::uint8_t> record = {1, 0, 2, 0};
  driver.WriteDeviceSpecificData(device_specific_entry::kFlatFieldFilterParameter, record);

  const host::Component imaging{driver.Lists().imagingSubsystem.Handle()};
  EXPECT_EQ(imaging["DeviceSpecificData/FlatFieldFilterParameter"].GetBytes(), record);
  // Index 1 is the record just written and 0 one without data, which reads as empty; 3 is refused.
  EXPECT_EQ(driver.ReadDeviceSpecificData(1), record);
  EXPECT_TRUE(driver.ReadDeviceSpecificData(0).empty());
  EXPECT_THROW(driver.ReadDeviceSpecificData(3), Eqx);
}

TEST(Driver, CopyOfTheAoiTemplateShowsItsValuesInItsText) {
  TestDriver driver;
  const CComponentRef aoi = driver.Lists().hidden.CreateListCopy(driver.Lists().aoiTemplate, "Own");
  aoi.Child(aoi_entry::kY).WriteInt(2);
  aoi.Child(aoi_entry::kW).WriteInt(640);
  // X and H were left alone and show 0; the text follows the values of the copy.
  EXPECT_EQ(aoi.GetInfoString(InfoItem::kContentText), "X:0 Y:2 W:640 H:0");
}

}  // namespace
}  // namespace qx::test
