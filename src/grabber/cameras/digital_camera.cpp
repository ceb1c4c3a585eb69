#include "grabber/cameras/digital_camera.h"

#include "grabber/cameras/camera_container.h"
#include "runtime/property/property_builder.h"

namespace qx {
namespace {

using namespace description_entry;

constexpr DictEntry kOutputs[] = {{"Digital", CameraOutput::kDigital}};
constexpr DictEntry kFormats[] = {{"Mono", CameraFormat::kMono}, {"Bayer", CameraFormat::kBayer}};
constexpr DictEntry kEdges[] = {{"FallingEdge", SignalEdge::kFalling},
                                {"RisingEdge", SignalEdge::kRising}};

void AddEdgeProperty(CComponentRef list, EntryIndex index, std::string_view name) {
  AddProperty(
      list, IntProperty{
                .index = index, .name = name, .dictionary = kEdges, .value = SignalEdge::kRising});
}

}  // namespace

void CDigitalCamera::CreateBase(CComponentRef templateList) {
  CCamera::CreateBase(templateList);
  LoggingFailure(Log(), "qx::CDigitalCamera::CreateBase", kExceptionColonWording,
                 [&] { CreateProperties(templateList); });
}

void CDigitalCamera::CreateProperties(CComponentRef list) {
  AddDictionary(list.Child(kVideoOutput), kOutputs);
  list.Child(kVideoOutput).WriteInt(static_cast<int>(CameraOutput::kDigital));
  WriteFourEntryInts(list.Child(kActiveVideoAoi), {.width = 250, .height = 250});

  const CComponentRef formatHandler = AddMethod<&CDigitalCamera::FormatChanged>(
      Container().GetCallbackList(), *this, {.name = "DigitalCameraFormatHandler@ii"});
  AddProperty(list, IntProperty{.index = kFormat,
                                .name = "Format",
                                .dictionary = kFormats,
                                .value = CameraFormat::kMono,
                                .onChange = formatHandler});
  CreateBayerParity(list);
  AddProperty(list, IntProperty{.index = kBitsPerPixel,
                                .name = "BitsPerPixel",
                                .min = 8,
                                .max = 16,
                                .step = 2,
                                .value = 8});
  AddProperty(list, IntProperty{.index = kPixelsPerCycle,
                                .name = "PixelsPerCycle",
                                .min = 1,
                                .max = 2,
                                .step = 1,
                                .value = 1});
  AddEdgeProperty(list, kFrameSync, "FrameSync");
  AddEdgeProperty(list, kLineSync, "LineSync");
  AddEdgeProperty(list, kPixelClock, "PixelClk");
  CreateScanMode(list);
}

CameraFormat CDigitalCamera::GetFormat(const CaptureLists& lists) const {
  const auto format = lists.description.EntryAt(kFormat).ReadAs<CameraFormat>();
  const bool known = format == CameraFormat::kMono || format == CameraFormat::kBayer;
  return known ? format : CameraFormat::kUndetermined;
}

void CDigitalCamera::SetVisibleProperties(CComponentRef description) const {
  CCamera::SetVisibleProperties(description);
  Show(description, {kActiveVideoAoi, kBitsPerPixel, kPixelsPerCycle, kScanMode, kFrameSync,
                     kLineSync, kPixelClock, kFormat});
  UpdateBayerParityVisibility(description.Contents());
}

}  // namespace qx
