/*
 * Builds the camera and connector properties of a capture setting, keeps them in line with the
 * selected camera description, and turns them into the board data of each request. A change of the
 * camera type runs the handlers of its description, which then update the settings that select it.
 * While settings are being loaded, that update is narrowed to the one setting whose type was just
 * written. Preparing a request and changing a setting's camera or connector take the same lock, so
 * a request is not prepared from a half-updated setting. The property lists have to be created
 * before the methods that extend or copy them are called.
 */
#include "grabber/funcobj/grabber_func_obj.h"

#include <algorithm>
#include <limits>

#include "driver/device/device_base.h"
#include "grabber/funcobj/grabber_request.h"
#include "runtime/property/scopes.h"
#include "runtime/property/walkers.h"

namespace qx {
namespace {

using namespace camera_entry;
using namespace connector_entry;

constexpr int kUnlimited = std::numeric_limits<int>::max();

constexpr DictEntry kAoiModes[] = {{"Full", AoiMode::kFull}, {"User", AoiMode::kUser}};
constexpr DictEntry kAutoFormat[] = {{"Auto", ibpfAuto}};
constexpr DictEntry kInterlacedModes[] = {{"On", InterlacedMode::kOn},
                                          {"Off", InterlacedMode::kOff}};
constexpr DictEntry kFields[] = {{"Auto", AcquisitionField::kAuto},
                                 {"Odd", AcquisitionField::kOdd},
                                 {"Even", AcquisitionField::kEven},
                                 {"Any", AcquisitionField::kAny}};
constexpr DictEntry kScanRateModes[] = {{"Auto", ScanRateMode::kAuto},
                                        {"User", ScanRateMode::kUser}};

void CreateUserAoi(CComponentRef cameraList, CComponentRef aoiTemplate) {
  const CComponentRef aoi = cameraList.CreateListCopy(aoiTemplate, "Aoi", kAoi);
  ForEachComponentRecursive(aoi, [](CComponentRef entry) { entry.SetFlags(true, kHostHint); });
  constexpr int kDefaultSize = 100;
  // Provisional limits: UpdateSetting replaces them with the active video area of the selected
  // description.
  for (const auto& [index, max] : {std::pair{aoi_entry::kW, 4096}, {aoi_entry::kH, 100000}}) {
    // The limits are written before the value, so that 100 already lies within them.
    aoi.Child(index).WriteInt(0, kMinValue).WriteInt(max, kMaxValue);
    aoi.Child(index).WriteInt(kDefaultSize, kDefaultValue).WriteInt(kDefaultSize);
  }
}

void CreateTransferProperties(CComponentRef cameraList) {
  AddProperty(
      cameraList,
      IntProperty{.index = kPixelFormat,
                  .name = "PixelFormat",
                  .dictionary = kAutoFormat,
                  .value = ibpfAuto,
                  .doc = "Defines the transfer pixel format from the capture device into the "
                         "host systems memory. This can differ from the pixel format "
                         "delivered to the user application if needed."});
  AddProperty(
      cameraList,
      IntProperty{.index = kRequestTimeout,
                  .name = "ImageRequestTimeout_ms",
                  .format = "%d ms",
                  .min = 0,
                  .max = kUnlimited,
                  .step = 1,
                  .value = 2000,
                  .level = FeatureLevel::kExpert,
                  .doc = "Defines the timeout for the request in ms. Once the timeout has "
                         "elapsed the request object is returned to the user even if no data "
                         "has been captured into it. A timeout of 0 never elapses."});
}

void CreateScanProperties(CComponentRef cameraList, CComponentRef interlacedModeHandler,
                          CComponentRef scanRateModeHandler) {
  AddProperty(cameraList, IntProperty{.index = kInterlacedMode,
                                      .name = "InterlacedMode",
                                      .dictionary = kInterlacedModes,
                                      .value = InterlacedMode::kOn,
                                      .level = FeatureLevel::kExpert,
                                      .representation = Representation::kBoolean,
                                      .onChange = interlacedModeHandler});
  AddProperty(cameraList, IntProperty{.index = kAcquisitionField,
                                      .name = "AcquisitionField",
                                      .dictionary = kFields,
                                      .value = AcquisitionField::kAuto,
                                      .level = FeatureLevel::kExpert});
  AddProperty(cameraList, IntProperty{.index = kScanRateMode,
                                      .name = "ScanRateMode",
                                      .dictionary = kScanRateModes,
                                      .value = ScanRateMode::kAuto,
                                      .level = FeatureLevel::kExpert,
                                      .onChange = scanRateModeHandler});
  AddProperty(cameraList, IntProperty{.index = kScanRate,
                                      .name = "ScanRate_kHz",
                                      .min = 10,
                                      .max = kUnlimited,
                                      .step = 10,
                                      .value = 14750,
                                      .level = FeatureLevel::kExpert});
}

}  // namespace

CGrabberFuncObj::CGrabberFuncObj(CDriver& owner, std::string className)
    : CDeviceFuncObj(owner),
      className_(std::move(className)),
      cameras_(owner, owner.Device().GetCameraFilesDirectory() + "/") {
  // Attached in the constructor, so the template has its handler before CreateCameraDescriptions
  // makes the first description.
  cameras_.Template().AttachHandler(
      CreateHandler<&CGrabberFuncObj::CameraPropChanged>("GrabberCameraPropChangedStub@ii"));
}

// Must run before UpdatePixelFormatDict and CreateCameraDescriptions, which both work on
// cameraList_.
CComponentRef CGrabberFuncObj::CreateBase() {
  cameraList_ = AddList(Owner().Lists().settingTemplate,
                        {.index = setting_entry::kCamera,
                         .name = "Camera",
                         .doc = "This list contains features to control the device"});
  // The type starts without a dictionary. CameraTypeChanged ignores changes until there is at
  // least one description to choose.
  AddProperty(cameraList_,
              IntProperty{.index = kType,
                          .name = "Type",
                          .value = 0,
                          .onChange = CreateHandler<&CGrabberFuncObj::CameraTypeChanged>(
                              "GrabberCameraTypeChangedStub@ii")});
  AddProperty(cameraList_,
              IntProperty{.index = kAoiMode,
                          .name = "AoiMode",
                          .dictionary = kAoiModes,
                          .value = AoiMode::kFull,
                          .onChange = CreateHandler<&CGrabberFuncObj::CameraAOIChanged>(
                              "GrabberCameraAOIChangedStub@ii")});
  CreateUserAoi(cameraList_, Owner().Lists().aoiTemplate);
  CreateTransferProperties(cameraList_);
  CreateScanProperties(
      cameraList_,
      CreateHandler<&CGrabberFuncObj::InterlacedModeChanged>("GrabberInterlacedModeChangedStub@ii"),
      CreateHandler<&CGrabberFuncObj::ScanModeChanged>("GrabberScanModeChangedStub@ii"));
  return cameraList_;
}

// Each format goes into the set and into the dictionary. The dictionary is what the user can pick
// from, and the set is what ExplicitTransferFormat offers when "Auto" is picked, so the two must
// stay equal.
void CGrabberFuncObj::UpdatePixelFormatDict(
    std::initializer_list<TImageBufferPixelFormat> transferFormats) {
  for (const TImageBufferPixelFormat format : transferFormats) {
    transferFormats_.Insert(format);
    cameraList_.Child(kPixelFormat)
        .AddDictEntry(CImageLayout2D::GetPixelFormatAsString_Stripped(format), format);
  }
}

void CGrabberFuncObj::CreateCameraDescriptions() {
  const CComponentRef type = cameraList_.Child(kType);
  const CAttributeScope filling(type);
  cameras_.CreateCameraDescription(type);
  cameras_.ScanCameraDescriptionFiles();
}

CComponentRef CGrabberFuncObj::CreateConnector(int lastChannel, Dictionary outputs) {
  connectorList_ = AddList(Owner().Lists().settingTemplate,
                           {.index = setting_entry::kConnector, .name = "Connector"});
  const CComponentRef handler =
      CreateHandler<&CGrabberFuncObj::ConnectorFeatureChanged>("ConnectorFeatureChangedStub@ii");
  // The range includes lastChannel: it is the highest channel, not the number of channels. A board
  // with two inputs passes 1.
  AddProperty(connectorList_, IntProperty{.index = kVideoChannel,
                                          .name = "VideoChannel",
                                          .flags = kSetting | kHostHint,
                                          .min = 0,
                                          .max = lastChannel,
                                          .step = 1,
                                          .value = 0,
                                          .onChange = handler});
  AddProperty(
      connectorList_,
      StringProperty{
          .index = kPinDescription, .name = "PinDescription", .flags = kInfo, .value = "???"});
  // The first entry of the dictionary is the default, so outputs must not be empty.
  AddProperty(
      connectorList_,
      IntProperty{.index = kCameraOutputUsed,
                  .name = "CameraOutputUsed",
                  .flags = kSetting | kHostHint,
                  .dictionary = outputs,
                  .value = outputs.front().value,
                  .doc = "The camera output used to transmit the image to the capture device",
                  .onChange = handler});
  return connectorList_;
}

// PrepareLocked writes the connector's value into the request's info, so the info property needs
// the same dictionary. The connector list and that property must both exist by now.
void CGrabberFuncObj::CopyCameraOutputDictionary(CComponentRef requestTemplate) const {
  const CComponentRef used =
      requestTemplate.Child(request_entry::kInfo).Child(info_entry::kCameraOutputUsed);
  for (const auto& [text, value] : connectorList_.Child(kCameraOutputUsed).GetTranslationTable()) {
    used.AddDictEntry(text, value);
  }
}

void CGrabberFuncObj::InitExternalListAccess(CComponentRef) {
  // Changes made before the base setting existed did not reach any setting, because
  // CameraPropChanged returns early then. Running it once for each published description makes up
  // for that.
  for (const CComponentRef description : cameras_.PublishedList().Entries()) {
    CameraPropChanged(description);
  }
}

// Turns an Eqx into a log entry and an error code, so that a caller may go on with its next step.
// Other exceptions pass through.
int CGrabberFuncObj::Logging(const char* operation, FunctionRef<void()> body) const {
  try {
    body();
    return kNoError;
  } catch (const Eqx& error) {
    return LogFailure(Log(), QualifiedName(operation).c_str(), error, kExceptionWording);
  }
}

CaptureLists CGrabberFuncObj::ListsOf(CComponentRef setting) const {
  const CComponentRef contents = setting.Contents();
  const CComponentRef camera = contents.KnownEntry(setting_entry::kCamera).Contents();
  // The setting stores only the type's value. The description's list and the camera class that
  // handles it are looked up from that each time.
  const auto description = cameras_.FindCameraDescriptionList(camera.KnownEntry(kType));
  return {camera, contents.KnownEntry(setting_entry::kConnector).Contents(), description.published,
          description.camera};
}

CameraFormat CGrabberFuncObj::GetCameraFormat(CComponentRef setting) {
  const CaptureLists lists = ListsOf(setting);
  return lists.cameraClass->GetFormat(lists);
}

int CGrabberFuncObj::Prepare(CProcHead& request) {
  // The same lock as in the handlers for type, description and connector, which change the
  // properties that are read here.
  const CCriticalSectionGuard lock(grabberLock_);
  try {
    return PrepareLocked(request);
  } catch (const Eqx& error) {
    // The name is put together only here, so a request that is prepared allocates nothing.
    return ReportFailure(Log(), QualifiedName("Prepare").c_str(), error, kExceptionWording,
                         kErrInternal);
  }
}

int CGrabberFuncObj::PrepareLocked(CProcHead& request) {
  auto& data = DataOf<CGrabberData>(request);
  const CaptureLists lists = ListsOf(request.Setting());
  // The camera class fills the data first. Its result is returned at the end, but does not stop
  // the steps below; they report their own failures by throwing.
  const int result = lists.cameraClass->Prepare(data, lists);

  data.timeout_ms = lists.camera.KnownEntry(kRequestTimeout).ReadInt();
  data.trigger = {lists.camera.KnownEntry(kTriggerMode).ReadAs<TriggerMode>(),
                  lists.camera.KnownEntry(kSoftwareTriggerPeriod).ReadInt()};
  data.videoChannel = lists.connector.KnownEntry(kVideoChannel).ReadInt();
  request.info.videoChannel = data.videoChannel;
  // The cast is unchecked, so every request that arrives here has to be a ProcHeadFrameGrabber.
  static_cast<ProcHeadFrameGrabber&>(request).SetCameraOutputUsed(
      lists.connector.KnownEntry(kCameraOutputUsed).ReadAs<CameraOutput>());

  // Comes after the timeout, trigger and channel are stored, because it is handed the data and may
  // rely on them. The image it returns decides the layout below.
  const CaptureImage image = PrepareCapture(request, data, lists);
  CImageLayout2D& layout = data.captureLayout;
  layout.Allocate(image.format, image.width, image.height);
  layout.ClearAttributes();  // a step that worked in place may have left its own
  // Set only after the old attributes are cleared, and only for an image that has a parity, so a
  // reused request does not keep that of an earlier format.
  if (image.bayerParity) layout.SetAttribute(kAttrBayerParity, *image.bayerParity);
  request.negotiation.deliveredFormat = image.format;
  // The request points into its own function data and does not own a second layout, so the data
  // must live as long as the layout is used.
  request.layout = &layout;
  return result;
}

std::optional<TImageBufferPixelFormat> CGrabberFuncObj::ExplicitTransferFormat(
    CProcHead& request, const CaptureLists& lists) const {
  const auto format = lists.camera.KnownEntry(kPixelFormat).ReadAs<TImageBufferPixelFormat>();
  // A format chosen by the user is returned as it is. With "Auto" the set of possible formats is
  // handed to the request instead, and the empty result tells the caller that nothing is fixed
  // yet.
  if (format != ibpfAuto) return format;
  SetSupportedFormats(request, transferFormats_);
  return std::nullopt;
}

void CGrabberFuncObj::ShowPin(CComponentRef connector, std::span<const char* const> pins) {
  // Needs at least one pin, since clamp requires that its upper bound is not below 0.
  const int last = static_cast<int>(pins.size()) - 1;
  const CComponentRef channel = connector.Child(kVideoChannel);
  // The channel may still hold a number from a wider range. Example: with two pins, channel 5 is
  // clamped to 1 and shows the second pin's text; the maximum then becomes 1.
  connector.Child(kPinDescription).WriteString(pins[std::clamp(channel.ReadInt(), 0, last)]);
  channel.WriteInt(last, kMaxValue);
}

void CGrabberFuncObj::LoadSetting(CComponentRef list, const std::string& name, StorageFlags flags,
                                  StorageScope scope) {
  // Marks this thread as the loading one, and clears the mark even if the load throws. A default
  // thread ID matches no running thread, so the cleared mark is never taken for a load.
  struct Loading {
    explicit Loading(std::atomic<std::thread::id>& thread) : thread(thread) {
      thread.store(std::this_thread::get_id());
    }
    ~Loading() { thread.store(std::thread::id{}); }
    std::atomic<std::thread::id>& thread;
  } loading(loadingThread_);
  {
    // Held only while the set is cleared. The handlers that run during the load take the lock
    // themselves.
    const CCriticalSectionGuard lock(grabberLock_);
    reachedInLoad_.clear();
  }
  CDeviceFuncObj::LoadSetting(list, name, flags, scope);
}

// Tells whether the dependent handlers may be left out for this setting. Example: a load reaches A
// and then B, where B's GetAttr4 gives A and B's type has a GetAttr23 other than itself. A returns
// false and B returns true.
bool CGrabberFuncObj::WasReachedInLoad(CComponentRef setting) {
  const CComponentRef type = setting.Child(setting_entry::kCamera).Child(kType);
  const bool wasReached =
      type.GetAttr23() != type && reachedInLoad_.contains(setting.GetAttr4().Handle());
  // Recorded whatever the answer is, and after the test, so that settings reached later in the
  // same load can find this one.
  reachedInLoad_.insert(setting.Handle());
  return wasReached;
}

CComponentRef CGrabberFuncObj::SettingOfType(CComponentRef type) const {
  const CComponentRef settings = Owner().Lists().settings;
  // Two levels up: from the type to the camera list, and from there to the setting.
  const CComponentRef setting = type.Parent().Parent();
  if (!setting.IsValid()) return {};
  const std::string name = setting.Name();
  if (!settings.HasChild(name)) return {};
  const CComponentRef found = settings.FindChild(name);
  // A list elsewhere, such as a template, can bear the same name as a setting. Only the one that
  // holds this very type counts; otherwise the result is invalid.
  return found.Child(setting_entry::kCamera).Child(kType) == type ? found : CComponentRef{};
}

// Runs the handlers of the newly selected description, which reach every setting that selects it,
// or during a load the one of `type` alone.
int CGrabberFuncObj::CameraTypeChanged(CComponentRef type) {
  // CameraPropChanged takes this lock again on the same thread when the handlers are pulsed below,
  // so grabberLock_ has to be recursive.
  const CCriticalSectionGuard lock(grabberLock_);
  return LoggingFailure(Log(), "qx::CGrabberFuncObj::CameraTypeChanged", kExceptionWording, [&] {
    if (type.DictionarySize() == 0) return;
    // Only changes made by the loading thread are narrowed to one setting. A change from another
    // thread during a load still reaches all settings that select the type.
    const bool isLoading = loadingThread_.load() == std::this_thread::get_id();
    struct Focus {
      Focus(CComponentRef& only, CComponentRef setting) : only(only), outer(only) {
        // An invalid setting leaves the present focus alone. The destructor puts the outer one
        // back, also after an exception, so nested changes of a type do not disturb each other.
        if (setting.IsValid()) only = setting;
      }
      ~Focus() { only = outer; }
      CComponentRef& only;
      const CComponentRef outer;
    } focus(onlySetting_, isLoading ? SettingOfType(type) : CComponentRef{});
    const CComponentRef name = cameras_.FindCameraDescriptionList(type).published.FirstEntry();
    PulseHandlers(name.Parent());
    name.RestoreDefault();
  });
}

void CGrabberFuncObj::CameraPropChanged(CComponentRef description) {
  // Without a type the change concerns nothing that a setting could select, so nothing further is
  // updated.
  const std::optional<int> type = cameras_.UpdateDescriptionProperty(description);
  if (!type) return;
  cameras_.FindCamera(description).UpdateProps(description);

  // The camera class has already updated the description's own properties above. Only a published
  // description, and only once there is a base setting, is passed on to the settings.
  const bool isPublished = description.GetAttr4().IsValid();
  if (!isPublished || !Owner().Lists().baseSetting.IsValid()) return;
  // The preparation of a request reads what a board changes here.
  const CCriticalSectionGuard lock(grabberLock_);
  // During a load each setting has its own turn, through its "Type". The handlers that depend on
  // the camera reach all settings at once, so they run once for all of them, not once for each.
  bool updated = false;
  // Skips settings that select another description. Example: settings with the types 1, 2 and 1,
  // and a change in description 1: the first and third are updated, and the dependent handlers
  // still run once.
  const auto update = [&](CComponentRef setting) {
    if (setting.Child(setting_entry::kCamera).Child(kType).ReadInt() == *type) {
      // Set before the update, so that the handlers also run when UpdateSetting throws halfway.
      updated = true;
      UpdateSetting(description, setting);
    }
  };
  try {
    if (onlySetting_.IsValid()) {
      update(onlySetting_);
    } else {
      for (const CComponentRef setting : Owner().Lists().settings.Entries()) update(setting);
    }
  } catch (const Eqx&) {
    // Some settings may have been changed before the failure, so what depends on them is still
    // notified before the exception goes on.
    if (updated) Owner().PulseSettingAttr26(onlySetting_);
    throw;
  }
  // WasReachedInLoad also records the setting, so it must be called only for a focused setting
  // that really was updated, as the order of these conditions ensures.
  if (updated && !(onlySetting_.IsValid() && WasReachedInLoad(onlySetting_))) {
    Owner().PulseSettingAttr26(onlySetting_);
  }
}

void CGrabberFuncObj::UpdateSetting(CComponentRef description, CComponentRef setting) {
  const CComponentRef connector = setting.Child(setting_entry::kConnector);
  // A failure here is logged and not passed on, so the scan properties and the limits below are
  // still updated.
  Logging("SetVisibleConnectorProperties", [&] { SetVisibleConnectorProperties(connector); });

  const CComponentRef camera = setting.Child(setting_entry::kCamera);
  const bool progressive =
      description.Child(description_entry::kInterlacedType).ReadAs<InterlacedType>() ==
      InterlacedType::kNone;
  // A progressive camera has no fields to choose from, so both properties are hidden. For an
  // interlaced one the field shows only while the mode is "Off".
  const CComponentRef mode = camera.Child(kInterlacedMode).SetHidden(progressive);
  camera.Child(kAcquisitionField)
      .SetHidden(progressive || mode.ReadAs<InterlacedMode>() == InterlacedMode::kOn);

  const Rectangle active = ReadFourEntryInts(description.Child(description_entry::kActiveVideoAoi));
  const CComponentRef aoi = camera.Child(kAoi);
  // Example: an active area of 640 by 480 sets the maximum of X and W to 640, and that of Y and H
  // to 480. The minimums and the current values are not written here.
  aoi.Child(aoi_entry::kX).WriteInt(active.width, kMaxValue);
  aoi.Child(aoi_entry::kW).WriteInt(active.width, kMaxValue);
  aoi.Child(aoi_entry::kY).WriteInt(active.height, kMaxValue);
  aoi.Child(aoi_entry::kH).WriteInt(active.height, kMaxValue);
}

int CGrabberFuncObj::ConnectorFeatureChanged(CComponentRef feature) {
  const CCriticalSectionGuard lock(grabberLock_);  // as for a change of the description
  return LoggingFailure(
      Log(), "qx::CGrabberFuncObj::ConnectorFeatureChanged", kExceptionWording, [&] {
        const CComponentRef connector = feature.Parent();
        // The inner call logs a failure of the board's own part under that name, and the outer one
        // covers finding the connector list.
        Logging("SetVisibleConnectorProperties", [&] { SetVisibleConnectorProperties(connector); });
      });
}

void CGrabberFuncObj::CameraAOIChanged(CComponentRef mode) {
  // EntryAt starts from the mode and finds its neighbour in the same camera list, so the handler
  // serves every setting without knowing which one it is in.
  mode.EntryAt(kAoi).SetHidden(mode.ReadAs<AoiMode>() == AoiMode::kFull);
}

void CGrabberFuncObj::ScanModeChanged(CComponentRef mode) {
  mode.EntryAt(kScanRate).SetHidden(mode.ReadAs<ScanRateMode>() == ScanRateMode::kAuto);
}

void CGrabberFuncObj::InterlacedModeChanged(CComponentRef mode) {
  // The same rule that UpdateSetting applies to an interlaced camera, here for a change of the
  // mode by itself.
  mode.EntryAt(kAcquisitionField).SetHidden(mode.ReadAs<InterlacedMode>() == InterlacedMode::kOn);
}

}  // namespace qx
