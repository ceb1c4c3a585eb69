/*
 * Opens one board through the SDK and sets up its capture. The constructor looks up the board's
 * type in a table, which yields the camera interface and the function object that runs the board,
 * then builds the processing chain around that object and calls Init. InitializeHW turns the
 * settings into an init table of text lines for the SDK. Settings come from the device's entry or,
 * where those are not set, from deprecated copies in the driver's own list. The interface found at
 * the start also decides about gain, line counter and tap sorting.
 */
#include "grabber/driver/okran_driver.h"

#include <algorithm>

#include "driver/memory/memory_manager.h"
#include "grabber/boards/analog/grey_board.h"
#include "grabber/boards/analog/rgb_board.h"
#include "grabber/boards/camera_link_board.h"
#include "grabber/boards/digital_board.h"
#include "grabber/driver/hardware_features.h"
#include "grabber/driver/init_table.h"
#include "grabber/funcobj/grabber_request.h"
#include "imageproc/steps/geometry/tap_sort_step.h"
#include "imageproc/steps/step_table.h"
#include "runtime/family.h"

namespace qx {
namespace {

constexpr int kCaptureAlignment = 4;
constexpr int kDeviceNotSupported = 12;
constexpr char kInitializeHW[] = "qx::COkran::InitializeHW";

// In "DeviceSpecificData". The position before the time stamp goes to the memory's handler.
enum DeprecatedEntry : EntryIndex {
  // If this is position n, the memory list is at n + 1, its handler at n + 2 and the time stamp at
  // n + 3.
  kOldHardwareInit = device_specific_entry::kFirstOfDevice,
  kOldOnBoardMemory,
  kOnBoardTimestamp = kOldOnBoardMemory + 2,
};

enum class CameraInterface { kAnalog, kParallel, kCameraLink };

// Gives the constructors of the board classes one common signature, so that the table below can
// hold them as plain function pointers.
template <typename Board>
std::unique_ptr<CGrabberFuncObj> CreateBoardFuncObj(CDriver& owner, CQxSDK& sdk) {
  return std::make_unique<Board>(owner, sdk);
}

}  // namespace

// One row per board type. Several types may share an interface and a board class, as the two
// Camera Link boards do.
struct COkran::BoardKind {
  BoardType type;
  CameraInterface interface;
  std::unique_ptr<CGrabberFuncObj> (*create)(CDriver& owner, CQxSDK& sdk);
};

const COkran::BoardKind& COkran::FindBoardKind() {
  // Static, because kind_ keeps a reference to a row for the life of the driver.
  static constexpr BoardKind kKinds[] = {
      {BoardType::kOkranCameraLink, CameraInterface::kCameraLink, CreateBoardFuncObj<CCLFunc>},
      {BoardType::kPelorCameraLink, CameraInterface::kCameraLink, CreateBoardFuncObj<CCLFunc>},
      {BoardType::kOkranDigital, CameraInterface::kParallel, CreateBoardFuncObj<CDIGFunc>},
      {BoardType::kOkranGrey, CameraInterface::kAnalog, CreateBoardFuncObj<CGGFunc>},
      {BoardType::kPelorGrey, CameraInterface::kAnalog, CreateBoardFuncObj<CGGFunc>},
      {BoardType::kOkranRgb, CameraInterface::kAnalog, CreateBoardFuncObj<CRGBG4Func>},
      {BoardType::kPelorRgb, CameraInterface::kAnalog, CreateBoardFuncObj<CRGBG4Func>},
  };
  SdkBoardInfo info{};
  sdk_.GetBoardInfo(device_.DeviceID(), info);
  const BoardKind* kind = std::ranges::find(kKinds, info.type, &BoardKind::type);
  // Called from the constructor's initialisers, so for an unknown type no driver object comes into
  // being.
  if (kind == std::end(kKinds)) throw Eqx("Device not supported", kDeviceNotSupported);
  return *kind;
}

// The base class comes first, as FindBoardKind needs its SDK session. It also reads device_, which
// must therefore stay declared before kind_.
COkran::COkran(std::uint32_t frameBufferShare, DeviceOKRAN& device)
    : CqxSDKDriver(device, GetFamilyName(), kSdkInitFunction),
      device_(device),
      frameBufferShare_(frameBufferShare),
      kind_(FindBoardKind()) {
  MemoryManager().SetPoolAlignment(kCaptureAlignment);
  SetCaptureBufferAlignment(kCaptureAlignment);
  std::unique_ptr<CGrabberFuncObj> created = kind_.create(*this, sdk_);
  // Taken before the pointer is moved away, because `created` is empty afterwards while Init still
  // needs the object.
  CGrabberFuncObj& board = *created;
  CreateImageProcessingList(std::move(created), StandardSteps());
  Init(board);
}

// Exposure start and video channel are offered for all boards, gain for analog ones alone.
bool COkran::IsFeatureSupported(EntryIndex infoEntry) const {
  return infoEntry == info_entry::kExposeStart || infoEntry == info_entry::kVideoChannel ||
         (infoEntry == info_entry::kGain && kind_.interface == CameraInterface::kAnalog);
}

std::unique_ptr<CProcHead> COkran::CreateProcHead(CComponentRef list, int number) {
  return std::make_unique<ProcHeadOKRAN>(list, number, *this);
}

void COkran::CreateInfoFeatures(CComponentRef requestTemplate, RequestInfoItems& items) {
  CGrabberDriver::CreateInfoFeatures(requestTemplate, items);
  constexpr char kName[] = "LineCounter";
  AddProperty(requestTemplate.Child(request_entry::kInfo),
              IntProperty{.index = info_entry::kLineCounter,
                          .name = kName,
                          .flags = kInfo | kHidden,
                          .value = -1,
                          .doc = "The number of lines since the last trigger event"});
  // The property exists for each interface, hidden at first; the interface decides only how its
  // item is flagged.
  const bool countsLines = kind_.interface != CameraInterface::kAnalog;
  items[info_entry::kLineCounter] = {kName, countsLines ? kSetting : kInfo, false};
}

// Camera Link boards alone get the extra step, placed behind the flat field step. For the others
// the result is empty and the chain keeps its standard steps.
std::vector<FuncObjInsertion> COkran::GetCustomFuncObjects() {
  std::vector<FuncObjInsertion> steps;
  if (kind_.interface == CameraInterface::kCameraLink) {
    steps.push_back({.object = std::make_unique<CTapSortFunc>(*this),
                     .insertAfter = ChainPosition::kFlatField,
                     .id = ChainPosition::kTapSort});
  }
  return steps;
}

void COkran::CreateDeprecatedFeatures(CComponentRef list) {
  const std::string deprecated =
      "This feature is DEPRECATED. Please use the feature with the same name in the device list of "
      "this device, which is accessible before opening the device!";
  RegisterHardwareInitFeature(list, kOldHardwareInit).SetDocString(deprecated);
  const CComponentRef memory = RegisterOnBoardMemoryFeatures(list, kOldOnBoardMemory);
  memory.SetAttr25(deprecated)
      .SetDocString(
          "Features in this list are DEPRECATED. Please use the features in the list with the same "
          "name "
          "in the device list of this device, which is accessible before opening the device!");
  // Has to follow the memory list directly: the method is added without an index and takes the
  // next position, which the enumeration above leaves free for it.
  memory.AttachHandler(AddMethod<&COkran::OldOnBoardMemoryChanged>(
      list, *this, {.name = "OKRANOldOnBoardMemoryHandler@ii"}));

  // Entry and latch method are created together or not at all, since the latch writes to that
  // entry.
  if (!device_.HasTimestampFeatures()) return;
  AddProperty(
      list, Int64Property{.index = kOnBoardTimestamp, .name = "OnBoardTimestamp", .flags = kInfo});
  AddMethod<&COkran::OnBoardTimestampLatch>(list, *this, {.name = "OnBoardTimestampLatch@i"});
}

int COkran::OldOnBoardMemoryChanged(CComponentRef onBoardMemory) {
  return OnBoardMemoryHandler(onBoardMemory, Log());
}

// The 64-bit clock is read in two halves, so the high half is read before and after the low one.
// If both readings are 4, the low half belongs to them and is used. If the high half went from 4
// to 5, it is unclear to which of them the low half belongs, so it is dropped and the time is 5 *
// 2^32 = 21474836480.
int COkran::OnBoardTimestampLatch(CalledMethod method) {
  return ReportingFailure(Log(), "qx::COkran::OnBoardTimestampLatch", kFailedWording, [&] {
    SdkDevice& device = *sdk_.Device();
    const std::uint64_t highBefore = device.ReadRegister(SdkRegister::kClockHigh, 0, 0);
    const std::uint64_t low = device.ReadRegister(SdkRegister::kClockLow, 0, 0);
    const std::uint64_t high = device.ReadRegister(SdkRegister::kClockHigh, 0, 0);
    // If the low half wrapped in between, the moment of the wrap is as good as any.
    const std::uint64_t time = high << 32 | (high == highBefore ? low : 0);
    method.EntryAt(kOnBoardTimestamp).WriteInt64(static_cast<std::int64_t>(time));
  });
}

// Builds the table in the order in which the SDK is to work through it: section, log, board,
// settings, and the initialising line last. A setting added behind that line would come too late.
void COkran::InitializeHW() {
  try {
    // The SDK receives the address of the log writer as text, so the writer must stay where it is
    // for as long as the SDK may log.
    std::vector<std::string> table{
        kInitTableSection,
        sprintfToString("SetLogDevice \"CALLBACK %p %p\"", reinterpret_cast<void*>(&LogCallback),
                        static_cast<void*>(&Log())),
        SelectBoardLine(device_.DeviceID())};
    // A share of 0 leaves the line out rather than asking for an empty buffer.
    if (frameBufferShare_ != 0)
      table.push_back(sprintfToString("AllocFrameBuffer %u", frameBufferShare_));
    table.push_back(ReloadFpgaLine());
    AddOnBoardMemoryLines(table);
    table.emplace_back(kInitTableEnd);
    sdk_.Initialize(table);
  } catch (const Eqx& error) {
    LogFailure(Log(), kInitializeHW, error, "%s: ERROR!!! Failed (exception: %s(%d))\n");
    // Passed on after logging, so that the caller does not go on with a board that failed to
    // start.
    throw;
  }
}

// The deprecated copies count only while the device's own are untouched.
std::string COkran::ReloadFpgaLine() const {
  const CComponentRef current = device_.Entry(device_entry::kHardwareInit);
  const bool useOld = current.IsDefault();
  Log().writeTrace("%s: Will use the %s HardwareInit property.\n", kInitializeHW,
                   useOld ? "OLD" : "NEW");
  const CComponentRef chosen =
      useOld ? Lists().deviceSpecificData.Child(kOldHardwareInit) : current;
  // "Once" alone gives "ReloadFPGA 0"; "Default" and "Always" both give "ReloadFPGA 1".
  return sprintfToString("ReloadFPGA %d", chosen.ReadAs<HardwareInit>() != HardwareInit::kOnce);
}

void COkran::AddOnBoardMemoryLines(std::vector<std::string>& table) const {
  // Here the mode decides, not whether the entry is at its default: the device's pools win if
  // their mode is "User", then the deprecated ones under the same condition. If neither is, no
  // lines are added and the SDK keeps its own setup.
  auto pools = ReadUserBufferPools(device_.Entry(device_entry::kOnBoardMemory));
  if (pools) {
    Log().writeTrace("%s: Will use the NEW location of the on-board memory pool configuration.\n",
                     kInitializeHW);
  } else if ((pools = ReadUserBufferPools(Lists().deviceSpecificData.Child(kOldOnBoardMemory)))) {
    Log().writeTrace("%s: Will use the OLD location of the on-board memory pool configuration.\n",
                     kInitializeHW);
  } else {
    Log().writeTrace("%s: Will use the DEFAULT setup for the on-board memory pool.\n",
                     kInitializeHW);
    return;
  }
  // In mode "User" with the registered values unchanged, the lines are "SetInputBuffer 8 143000"
  // and "SetOutputBuffer 8 572000".
  table.push_back(sprintfToString("SetInputBuffer %d %d", pools->input.number, pools->input.size));
  table.push_back(
      sprintfToString("SetOutputBuffer %d %d", pools->output.number, pools->output.size));
}

}  // namespace qx
