/*
 * Builds the frame of a device's property tree under two root lists: a hidden one for templates
 * and change handlers, and a visible one named after the device. The constructor makes
 * "DriverData" with "Info" and "Methods", then the templates. InitImagingSubsystem runs after it,
 * because it derives "System" and "DeviceSpecificData" from those templates. The handles go into
 * the DriverLists that the caller passed in, through which other parts of the driver find the
 * lists they fill. Destroying the object deletes the visible root first and then the hidden one.
 */
#include "driver/driver_tree.h"

#include "driver/device/device_list.h"
#include "driver/image/image_lists.h"
#include "runtime/library_loader.h"
#include "runtime/property/method_bridge.h"
#include "runtime/property/property_builder.h"
#include "runtime/text.h"

namespace qx {
namespace {

using enum FeatureLevel;

// Positions inside "ImagingSubsystem", used by CreateImagingLists.
enum ImagingEntry : EntryIndex { kSettings, kRequestControls, kRequests };

// Hands back, as an integer, the driver's address that was bound when the method was created. The
// caller's own parameters are ignored.
std::intptr_t DriverGetInstance(HComponent, std::size_t, const UParam* context,
                                std::size_t contextCount, UParam*) noexcept {
  return reinterpret_cast<std::intptr_t>(ContextObject(context, contextCount));
}

// Creates "Info" with the entries whose values are known at this point or have a neutral start.
// The explicit positions leave gaps, for instance at 5 and 8, so an entry keeps its place whatever
// the order of the calls here. "RecommendedListsForUIs" follows later from its own method.
CComponentRef CreateInfoList(CComponentRef driverData, const DeviceBase& device) {
  using namespace driver_info_entry;
  const CComponentRef list = AddList(
      driverData,
      {.index = driver_data_entry::kInfo,
       .name = "Info",
       .flags = kReadable | kNotStored,
       .doc = "Features in this list will provide various driver and device related information"});
  // Takes the description by value so that it can set the flags: every text added this way gets
  // kInfo, and flags given by a caller would be overwritten.
  const auto addText = [&](StringProperty description) {
    description.flags = kInfo;
    AddProperty(list, description);
  };
  addText({.index = kDriverVersion,
           .name = "DriverVersion",
           .value = GetLibraryVersionString(device.Entry(device_entry::kDriverLib).ReadString()),
           .doc = "The device driver version used by this device"});
  // __DATE__ is the day on which this source file was compiled, so a build that does not recompile
  // it keeps the earlier date.
  addText({.index = kDriverDate,
           .name = "DriverDate",
           .value = __DATE__,
           .doc = "The date the device driver has been compiled"});
  addText({.index = kDeviceDriverVersion,
           .name = "DeviceDriverVersion",
           .value = GetLibraryVersionString(device.GetFamilyName()),
           .doc = "The version number of the device driver"});
  // Starts as absent, because the list is made at the beginning of the set-up, before the device
  // is known to be ready.
  AddProperty(list, IntProperty{.index = kState,
                                .name = "State",
                                .flags = kInfo,
                                .dictionary = kDeviceStates,
                                .value = DeviceState::kAbsent,
                                .doc = "The current state of this device"});
  addText({.index = kLoadedSettings,
           .name = "LoadedSettings",
           .level = kExpert,
           .doc = "The name of the setting currently loaded"});
  // An alignment of 1 asks for nothing, since every address is a multiple of 1.
  AddProperty(list,
              IntProperty{.index = kCaptureBufferAlignment,
                          .name = "CaptureBufferAlignment",
                          .flags = kInfo,
                          .value = 1,
                          .level = kExpert,
                          .doc = "The capture buffer alignment (in bytes) this device needs"});
  addText({.index = kLogFile,
           .name = "LogFile",
           .value = device.Log().getLogFileName(),
           .representation = Representation::kFileName,
           .doc = "The name of the log-file used by this device"});
  return list;
}

// Adds the calibration entries without any data. Their positions come from device_specific_entry
// and run from 0 to 2, so the device layer's own entries can begin at kFirstOfDevice, which is 3.
void CreateCalibrationRecords(CComponentRef deviceSpecificData) {
  using namespace device_specific_entry;
  // The position is part of the row, so the order of the rows does not matter, but it must agree
  // with the enumeration by which the records are addressed.
  static constexpr struct {
    EntryIndex index;
    const char* name;
    const char* doc;
  } kRecords[] = {
      {kDefectiveFilterParameter, "DefectiveFilterParameter",
       "Contains binary calibration data used by the defective pixel filter node"},
      {kFlatFieldFilterParameter, "FlatFieldFilterParameter",
       "Contains binary calibration data used by the flat field filter node"},
      {kDarkCurrentFilterParameter, "DarkCurrentFilterParameter",
       "Contains binary calibration data used by the dark current filter node"},
  };
  for (const auto& record : kRecords) {
    AddProperty(deviceSpecificData, StringProperty{.index = record.index,
                                                   .name = record.name,
                                                   .flags = kSetting | kHidden | kBinary,
                                                   .level = kInvisible,
                                                   .doc = record.doc});
  }
}

}  // namespace

// Takes the lowest free position in the root, so these lists are to be found by name or handle and
// not by a fixed index. The log is kept for the destructor and must outlive this object.
DriverTree::RootList::RootList(const std::string& name, ComponentFlags flags,
                               const LogMsgWriter& log)
    : list_(kRootList.CreateList(name, 0, flags, kLowestFreeIndex)), log_(log) {}

// An Eqx is logged here because an exception that left the destructor would end the process. A
// failed deletion of one root therefore does not stop that of the other.
DriverTree::RootList::~RootList() {
  try {
    list_.DeleteListIfValid();
  } catch (const Eqx& error) {
    ReportWarning(log_, "qx::CDriver::CDriverCleanup", error.getErrorCode(), error.what());
  }
}

// The members are built in the order of their declaration: log_ before the two roots that use it,
// and hidden_ before top_. If a later step of the constructor raises, the roots already built are
// deleted again by their own destructors.
DriverTree::DriverTree(CDriver& driver, const DeviceBase& device, DriverLists& lists)
    : lists_(lists),
      log_(device.Log()),
      hidden_(device.GetDeviceListHandle().Name() + "Invisible", kReadWrite | kNotStored, log_),
      top_(device.GetDeviceListHandle().Name(), kReadWrite, log_) {
  const std::string title = sprintfToString("%s data", device.Family().c_str());
  lists.driverData = AddList(top_.Get(), {.name = "DriverData", .contentText = title});
  lists.driverData.SetAttr31(title);
  lists.info = CreateInfoList(lists.driverData, device);
  lists.methods = AddList(
      lists.driverData,
      {.index = driver_data_entry::kMethods, .name = "Methods", .flags = kReadable | kNotStored});
  // Stores just the address. The tree is a member of the driver, which is still under construction
  // here, so nothing may be called through the pointer yet.
  lists.methods.CreateMethod("GetInstance@p", DriverGetInstance, UParam::Pointer(&driver),
                             kReadable, method_entry::kGetInstance);
  // Must be set before CreateTemplates, which reads the hidden list from the same DriverLists
  // through lists_.
  lists.hidden = hidden_.Get();
  CreateTemplates();
}

// Both roots go into one call, because the methods lie under the visible root while the change
// handlers lie in "Callbacks" under the hidden one.
void DriverTree::CloseLists() const {
  const HComponent lists[] = {top_.Get().Handle(), hidden_.Get().Handle()};
  top_.Get().Check(qxPropCloseLists(lists, std::size(lists)));
}

// Creates the templates under the hidden root. "Callbacks" has to exist before CreateAoiTemplate,
// which registers its handler there.
void DriverTree::CreateTemplates() {
  const CComponentRef hidden = lists_.hidden;
  lists_.imageTemplate = CreateImageBufferList(hidden);
  lists_.callbacks = AddList(hidden, {.name = "Callbacks",
                                      .contentText = "Store callback handler here! ",
                                      .doc = "This list is meant as a container for the various "
                                             "callback handlers registered by the driver"});
  CreateAoiTemplate();
  lists_.systemTemplate =
      AddList(hidden, {.name = "System",
                       .displayName = "System Settings",
                       .doc = "Settings to control the overall behaviour of the device driver"});
  // Kept in a member and not in DriverLists, as it is needed just once more, by
  // InitImagingSubsystem.
  deviceSpecificTemplate_ = AddList(
      hidden, {.name = "DeviceSpecificData",
               .level = kExpert,
               .displayName = "Device Specific Data",
               .doc = "This list contains features to control various device specific properties"});
  lists_.settingTemplate =
      AddList(hidden, {.name = "Setting",
                       .contentText = "Acquisition Setting",
                       .doc = "This list contains acquisition related features"});
  CreateBufferPartList(hidden);
  lists_.requestTemplate =
      AddList(hidden, {.name = "Request",
                       .flags = kReadable,
                       .doc = "This list contains features describing a request buffer which is "
                              "used to capture data from a device"});
}

void DriverTree::CreateAoiTemplate() {
  const CComponentRef aoi = AddList(
      lists_.hidden,
      {.name = "Aoi", .doc = "This list contains features to describe an Area Of Interest(AOI)"});
  // No positions are given, so they follow from the order of creation. DriverAOIPropChanged reads
  // the values by aoi_entry, where X is 0 and H is 3, so the names must stay in this order.
  for (const char* name : {"X", "Y", "W", "H"}) {
    AddProperty(aoi, IntProperty{.name = name, .value = 0});
  }
  lists_.aoiTemplate = aoi.AttachHandler(AddMethod<&DriverTree::DriverAOIPropChanged>(
      lists_.callbacks, *this, {.name = "DriverAOIPropChangedStub@ii"}));
}

// Writes a one-line summary of the area to the list that it is called for: X 16, Y 8, W 640 and H
// 480 give "X:16 Y:8 W:640 H:480". A failed read is logged and reported through the return value,
// not as an exception.
int DriverTree::DriverAOIPropChanged(CComponentRef aoi) {
  using namespace aoi_entry;
  try {
    const auto read = [&](EntryIndex index) { return aoi.Child(index).ReadInt(); };
    aoi.SetAttr25(sprintfToString("X:%d Y:%d W:%d H:%d", read(kX), read(kY), read(kW), read(kH)));
    return kNoError;
  } catch (const Eqx& error) {
    return ReportWarning(log_, "qx::CDriver::DriverAOIPropChanged", error.getErrorCode(),
                         error.getErrorString());
  }
}

// Needs the templates from the constructor, and fills the second group of DriverLists.
void DriverTree::InitImagingSubsystem(EntryIndex deviceSpecificIndex,
                                      CComponentRef deviceSpecificParent) {
  lists_.system = lists_.driverData.CreateDerivedList(lists_.systemTemplate, "System",
                                                      driver_data_entry::kSystem);
  CreateImagingLists();
  // The fallback parent exists only once CreateImagingLists has run, hence the order of these
  // steps.
  if (!deviceSpecificParent.IsValid()) deviceSpecificParent = lists_.imagingSubsystem;
  lists_.deviceSpecificData = deviceSpecificParent.CreateDerivedList(
      deviceSpecificTemplate_, "DeviceSpecificData", deviceSpecificIndex);
  CreateCalibrationRecords(lists_.deviceSpecificData);
}

// Creates the three containers empty; their contents come from other parts of the driver. Request
// controls and requests are marked as not stored, unlike the settings.
void DriverTree::CreateImagingLists() {
  const CComponentRef imaging =
      AddList(lists_.driverData,
              {.index = driver_data_entry::kImagingSubsystem, .name = "ImagingSubsystem"});
  lists_.imagingSubsystem = imaging;
  lists_.settings =
      AddList(imaging, {.index = kSettings,
                        .name = "Setting",
                        .contentText = "Acquisition Settings",
                        .doc = "This list contains one or multiple acquisition setting(s)"});
  lists_.requestControls =
      AddList(imaging, {.index = kRequestControls,
                        .name = "ImageRequestCtrl",
                        .flags = kReadWrite | kNotStored,
                        .level = kExpert,
                        .displayName = "Image Request Controls",
                        .contentText = "Request Controls",
                        .doc = "This list contains one or multiple request control(s)"});
  lists_.requests =
      AddList(imaging, {.index = kRequests,
                        .name = "Requests",
                        .flags = kReadable | kNotStored,
                        .doc = "This lists contains all features associated with the request "
                               "buffers currently allocated for this device"});
}

// The new list is not noted in DriverLists, so the caller has to keep the returned handle.
CComponentRef DriverTree::CreateIOSubsystem() const {
  return AddList(lists_.driverData, {.index = driver_data_entry::kIOSubSystem,
                                     .name = "IOSubSystem",
                                     .displayName = "Digital I/O",
                                     .doc = "Digital I/O related features"});
}

// The paths start below "DriverData". The caller gets its own vector, to which it can add names
// before passing it to CreateRecommendedListsForUIs.
std::vector<std::string> DriverTree::RecommendedLists() {
  return {"ImagingSubsystem/Setting", "ImagingSubsystem/ImageRequestCtrl", "Info", "Statistics",
          "System"};
}

// The property is growable because the number of paths differs between devices, and it holds one
// path per value.
void DriverTree::CreateRecommendedListsForUIs(std::span<const std::string> paths) const {
  AddProperty(lists_.info,
              StringProperty{.index = driver_info_entry::kRecommendedListsForUIs,
                             .name = "RecommendedListsForUIs",
                             .flags = kReadable | kGrowable,
                             .level = kGuru,
                             .displayName = "Recommended Lists For User Interfaces",
                             .doc = "This property contains a list of categories that are "
                                    "recommended to be accessible by a dynamically created user "
                                    "interface"})
      .SetAttr40(1)
      .WriteAllStrings(paths);
}

}  // namespace qx
